/*
 * Implements constraints from creation to activation, and parses the visual format that makes
 * several at once. An active constraint lives on a view that contains both its items; setActive
 * finds that view, and later changes to the constant or priority reach layout through the weak
 * m_owner. For a format string, FormatParser first produces elements and the connections between
 * them, then constraints() turns each neighbouring pair into one inactive constraint. Malformed
 * formats and impossible activations end in fatal().
 */
#include "platform/ui/core/NSLayoutConstraint.hpp"

#include <cctype>
#include <cstdlib>
#include <optional>
#include <variant>

#include "platform/runtime/Error.hpp"
#include "platform/ui/core/AnimationRecorder.hpp"
#include "platform/ui/core/UILayoutGuide.hpp"
#include "platform/ui/core/UIView.hpp"

namespace pf {

NSLayoutConstraint::NSLayoutConstraint(NSLayoutItem firstItem, NSLayoutAttribute firstAttribute,
                                       NSLayoutRelation relation, NSLayoutItem secondItem,
                                       NSLayoutAttribute secondAttribute, CGFloat multiplier,
                                       CGFloat constant)
    : m_firstItem(std::move(firstItem)),
      m_firstAttribute(firstAttribute),
      m_relation(relation),
      m_secondItem(std::move(secondItem)),
      m_secondAttribute(secondAttribute),
      m_multiplier(multiplier),
      m_constant(constant) {}

NSLayoutConstraint::~NSLayoutConstraint() = default;

// Creates the object under a shared_ptr, which setActive() relies on when it calls
// shared_from_this(). The result has no owner yet, so it takes no part in layout until activated.
std::shared_ptr<NSLayoutConstraint> NSLayoutConstraint::make(
    NSLayoutItem firstItem, NSLayoutAttribute firstAttribute, NSLayoutRelation relation,
    NSLayoutItem secondItem, NSLayoutAttribute secondAttribute, CGFloat multiplier, CGFloat constant) {
    return std::make_shared<NSLayoutConstraint>(std::move(firstItem), firstAttribute, relation,
                                                std::move(secondItem), secondAttribute, multiplier, constant);
}

void NSLayoutConstraint::setConstant(CGFloat constant) {
    const CGFloat old = m_constant;
    m_constant = constant;
    // The recorder gets both values while a block runs, even if they are equal; only a real change
    // asks for layout. The cast to void yields the address of the complete object, so the key is
    // the same whatever base pointer is used.
    if (AnimationRecorder::anyBlockRunning()) {
        AnimationRecorder::shared().noteChange(dynamic_cast<const void*>(this), "constant", old, constant);
    }
    if (old != constant) {
        markOwnerForLayout();
    }
}

void NSLayoutConstraint::setPriority(UILayoutPriority priority) {
    // The range is checked before the store, so a rejected value never reaches m_priority.
    if (priority < 1 || priority > LayoutPriority::required) {
        fatal("layout priority out of range 1…1000");
    }
    m_priority = priority;
    markOwnerForLayout();
}

// Does nothing while the constraint has no owner. The parent is marked too because a constant
// width or height is installed on the view itself, yet the view's frame is set when its parent
// lays out its subviews.
void NSLayoutConstraint::markOwnerForLayout() {
    if (auto owner = m_owner.lock()) {
        owner->setNeedsLayout();
        if (auto parent = owner->superview()) {
            parent->setNeedsLayout();
        }
    }
}

namespace {

// Resolves an item to the view that stands for it in the hierarchy: a guide counts as its owning
// view. An empty item, or one whose target has gone, gives null.
std::shared_ptr<UIView> itemView(const NSLayoutItem& item) {
    if (auto v = item.view()) {
        return v;
    }
    if (auto g = item.guide()) {
        return g->owningView();
    }
    return nullptr;
}

}  // namespace

// Finds the nearest view that contains both items, climbing from the first. If a sits in a stack
// inside root and b sits directly in root, the candidates are a, the stack, then root, which is
// returned. Null means the views share no ancestor or a needed item no longer resolves.
std::shared_ptr<UIView> NSLayoutConstraint::installationView() const {
    auto a = itemView(m_firstItem);
    auto b = itemView(m_secondItem);
    if (!a) {
        return m_secondItem.isNone() ? nullptr : b;
    }
    if (m_secondItem.isNone()) {
        return a;
    }
    // The second item was given but its view is gone; this differs from a constant constraint,
    // which has no second item at all.
    if (!b) {
        return nullptr;
    }
    for (auto candidate = a; candidate; candidate = candidate->superview()) {
        if (b.get() == candidate.get() || b->isDescendant(candidate.get())) {
            return candidate;
        }
    }
    return nullptr;
}

// Asking for the state it already has is a no-op, so a constraint is not added to a view twice.
// Views must be in a common hierarchy before activation, since the host view is looked up at this
// moment and a failed lookup is fatal.
void NSLayoutConstraint::setActive(bool active) {
    if (active == isActive()) {
        return;
    }
    if (!active) {
        if (auto owner = m_owner.lock()) {
            // The temporary shared_ptr keeps this object alive through the call, even if the view
            // held the last other reference.
            owner->removeConstraint(shared_from_this());
        }
        return;
    }
    auto target = installationView();
    if (!target) {
        fatal("Unable to activate constraint: its items have no common ancestor");
    }
    target->addConstraint(shared_from_this());
}

// Activates one by one in list order; entries must not be null.
void NSLayoutConstraint::activate(const List& constraints) {
    for (const auto& c : constraints) {
        c->setActive(true);
    }
}

// The list must not be one that removing a constraint from its view modifies, as it is being
// iterated here.
void NSLayoutConstraint::deactivate(const List& constraints) {
    for (const auto& c : constraints) {
        c->setActive(false);
    }
}

// --- visual format -----------------------------------------------------------------------

namespace {

struct Connection {
    NSLayoutRelation relation = NSLayoutRelation::equal;
    // Left empty until constraints() knows the neighbours, because the standard spacing depends on
    // whether one of them is the superview.
    std::optional<CGFloat> constant;  // none: the standard spacing
};

struct Element {
    // When set, item stays empty and the real view is looked up after parsing.
    bool superview = false;
    NSLayoutItem item;
};

[[noreturn]] void formatError(const std::string& format, const std::string& why) {
    fatal("Unable to parse constraint format: " + why + " in \"" + format + "\"");
}

// Single-pass parser over the format, with m_pos as its cursor. It keeps references to the string
// and both maps, so they must outlive it. "|-[a]-8-[b]" yields three elements and two connections:
// one without a constant, one of 8.
class FormatParser {
public:
    FormatParser(const std::string& format, const std::map<std::string, double>& metrics,
                 const std::map<std::string, NSLayoutItem>& views)
        : m_format(format), m_metrics(metrics), m_views(views) {}

    bool vertical = false;
    std::vector<Element> elements;
    // Ends up one shorter than elements, and each entry holds a value, because parse() fills in
    // the missing ones.
    std::vector<std::optional<Connection>> connections;  // between elements[i] and [i+1]

    void parse() {
        if (m_format.rfind("V:", 0) == 0) {
            vertical = true;
            m_pos = 2;
        } else if (m_format.rfind("H:", 0) == 0) {
            m_pos = 2;
        }
        std::optional<Connection> pending;
        bool expectItem = true;
        while (m_pos < m_format.size()) {
            const char c = m_format[m_pos];
            if (c == '|' || c == '[') {
                if (!elements.empty()) {
                    connections.push_back(pending);
                    // No dash at all means the items touch: "[a][b]" gets a gap of 0, while
                    // "[a]-[b]" keeps an empty constant and later gets the standard spacing.
                    if (!pending) {
                        connections.back() = Connection{NSLayoutRelation::equal, 0.0};
                    }
                }
                pending.reset();
                elements.push_back(c == '|' ? parseSuperview() : parseView());
                expectItem = false;
            } else if (c == '-') {
                // Rejects a leading dash and a second connection in a row; parseConnection() has
                // already consumed the closing dash of "-8-".
                if (expectItem || pending) {
                    formatError(m_format, "unexpected '-'");
                }
                pending = parseConnection();
                expectItem = true;
            } else {
                formatError(m_format, std::string("unexpected character '") + c + "'");
            }
        }
        // Catches a format that stops after a connection, such as "[a]-8-", and one with no items,
        // such as "V:".
        if (pending || elements.empty()) {
            formatError(m_format, "the format must end with a view or '|'");
        }
        for (std::size_t i = 0; i + 1 < elements.size(); ++i) {
            if (elements[i].superview && elements[i + 1].superview) {
                formatError(m_format, "two superview markers in a row");
            }
        }
        // Together with the loop above, this leaves '|' possible only as the first or last
        // element.
        for (std::size_t i = 1; i + 1 < elements.size(); ++i) {
            if (elements[i].superview) {
                formatError(m_format, "'|' inside the format");
            }
        }
    }

private:
    Element parseSuperview() {
        ++m_pos;
        return Element{true, {}};
    }

    Element parseView() {
        ++m_pos;  // '['
        const std::size_t start = m_pos;
        // The cast matters because isalnum is undefined for negative char values. Scanning stops
        // at the first other character, so "[a(50)]" fails the ']' test below.
        while (m_pos < m_format.size() &&
               (std::isalnum(static_cast<unsigned char>(m_format[m_pos])) || m_format[m_pos] == '_')) {
            ++m_pos;
        }
        const std::string name = m_format.substr(start, m_pos - start);
        if (m_pos >= m_format.size() || m_format[m_pos] != ']' || name.empty()) {
            formatError(m_format, "a view name must be [name] with no predicate");
        }
        ++m_pos;
        auto it = m_views.find(name);
        if (it == m_views.end()) {
            formatError(m_format, name + " is not a key in the views dictionary");
        }
        return Element{false, it->second};
    }

    // Accepts "-", "-8-" and "-(>=8)-". After a bare dash the cursor rests on the next item; in
    // the other forms it moves past the closing dash.
    Connection parseConnection() {
        ++m_pos;  // first '-'
        if (m_pos >= m_format.size()) {
            formatError(m_format, "unfinished connection");
        }
        Connection conn;
        const char c = m_format[m_pos];
        if (c == '[' || c == '|') {
            return conn;  // standard spacing
        }
        if (c == '(') {
            ++m_pos;
            // compare() accepts a position equal to the string's length, so a format ending in "("
            // does not throw here and is rejected by parseValue().
            if (m_format.compare(m_pos, 2, ">=") == 0) {
                conn.relation = NSLayoutRelation::greaterThanOrEqual;
                m_pos += 2;
            } else if (m_format.compare(m_pos, 2, "<=") == 0) {
                conn.relation = NSLayoutRelation::lessThanOrEqual;
                m_pos += 2;
            } else if (m_format.compare(m_pos, 2, "==") == 0) {
                m_pos += 2;
            }
            conn.constant = parseValue(true);
            if (m_pos >= m_format.size() || m_format[m_pos] != ')') {
                formatError(m_format, "expected ')'");
            }
            ++m_pos;
        } else {
            conn.constant = parseValue(false);
        }
        if (m_pos >= m_format.size() || m_format[m_pos] != '-') {
            formatError(m_format, "expected '-' after a spacing");
        }
        ++m_pos;
        return conn;
    }

    // Reads a metric name or a literal number. A sign is allowed only inside parentheses, where
    // '-' cannot be mistaken for a connector.
    CGFloat parseValue(bool allowSign) {
        const std::size_t start = m_pos;
        if (allowSign && m_pos < m_format.size() && (m_format[m_pos] == '-' || m_format[m_pos] == '+')) {
            ++m_pos;
        }
        if (m_pos < m_format.size() && std::isalpha(static_cast<unsigned char>(m_format[m_pos]))) {
            const std::size_t nameStart = m_pos;
            while (m_pos < m_format.size() &&
                   (std::isalnum(static_cast<unsigned char>(m_format[m_pos])) || m_format[m_pos] == '_')) {
                ++m_pos;
            }
            const std::string name = m_format.substr(nameStart, m_pos - nameStart);
            auto it = m_metrics.find(name);
            // A name after a sign, as in "(-pad)", is rejected even if the metric exists.
            if (it == m_metrics.end() || nameStart != start) {
                formatError(m_format, name + " is not a key in the metrics dictionary");
            }
            return it->second;
        }
        while (m_pos < m_format.size() &&
               (std::isdigit(static_cast<unsigned char>(m_format[m_pos])) || m_format[m_pos] == '.')) {
            ++m_pos;
        }
        const std::string text = m_format.substr(start, m_pos - start);
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        // strtod must consume the whole text, so "1.2.3" fails after 1.2. The empty test is
        // separate because with no text the end pointer would match too.
        if (text.empty() || end != text.c_str() + text.size()) {
            formatError(m_format, "expected a number");
        }
        return value;
    }

    const std::string& m_format;
    const std::map<std::string, double>& m_metrics;
    const std::map<std::string, NSLayoutItem>& m_views;
    std::size_t m_pos = 0;
};

}  // namespace

NSLayoutConstraint::List NSLayoutConstraint::constraints(const std::string& visualFormat,
                                                         unsigned long options,
                                                         const std::map<std::string, double>& metrics,
                                                         const std::map<std::string, NSLayoutItem>& views) {
    if (options != 0) {
        formatError(visualFormat, "format options are not supported");
    }
    FormatParser parser(visualFormat, metrics, views);
    parser.parse();

    const NSLayoutAttribute leadEdge = parser.vertical ? NSLayoutAttribute::top : NSLayoutAttribute::leading;
    const NSLayoutAttribute trailEdge =
        parser.vertical ? NSLayoutAttribute::bottom : NSLayoutAttribute::trailing;

    // The superview that '|' stands for: the superview of the first view named.
    std::shared_ptr<UIView> superview;
    bool needsSuperview = false;
    for (const auto& e : parser.elements) {
        needsSuperview = needsSuperview || e.superview;
        // A named view without a superview does not end the search, and guides are passed over
        // since they yield no view. The views must therefore be added to their parent before a
        // format with '|' is used.
        if (!e.superview && !superview) {
            if (auto v = e.item.view()) {
                superview = v->superview();
            }
        }
    }
    if (needsSuperview && !superview) {
        formatError(visualFormat, "'|' needs a view that has a superview");
    }

    List result;
    // A single element has no pairs and gives an empty list.
    for (std::size_t i = 0; i + 1 < parser.elements.size(); ++i) {
        const Element& a = parser.elements[i];
        const Element& b = parser.elements[i + 1];
        const Connection conn = parser.connections[i].value_or(Connection{});
        const bool toSuperview = a.superview || b.superview;
        // "|-[a]-[b]|" gives 20 before a, 8 between a and b, and 0 at the end.
        const CGFloat constant = conn.constant.value_or(toSuperview ? 20.0 : 8.0);
        if (a.superview) {
            result.push_back(make(b.item, leadEdge, conn.relation, superview, leadEdge, 1, constant));
        } else if (b.superview) {
            // The later edge always comes first, so the constant is a positive gap and ">=" means
            // at least that gap. In "[a]-20-|" the superview's trailing edge equals a's plus 20:
            // at a width of 320, a ends at 300.
            result.push_back(make(superview, trailEdge, conn.relation, a.item, trailEdge, 1, constant));
        } else {
            result.push_back(make(b.item, leadEdge, conn.relation, a.item, trailEdge, 1, constant));
        }
    }
    return result;
}

}  // namespace pf
