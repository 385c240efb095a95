/*
 * Shows a conversation as a table of bubbles: chatContent is split into one section per hour, and
 * each message gets a cell set up for its content and neighbours. A change is noted by
 * willShowChange and shown by updateUI, which places it in the existing sections when it can,
 * rebuilds them when it cannot, and then reloads or refreshes the table. m_sectionHours runs
 * parallel to model while the sections are the list's own, and both must change together. A scroll
 * left in pendingScrollAnimation is run by updateDataIfDirty when a picture or scroll animation
 * ends.
 */
#include "Merrow/bubbles/OVBubbleViewController.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <typeinfo>

#include "DORavuZuzodad/form/NFBHeaderSection.hpp"
#include "Merrow/botmodel/MerrowNib.hpp"
#include "Merrow/botmodel/OVLog.hpp"
#include "Merrow/bubbles/OVBubbleResources.hpp"
#include "Merrow/bubbles/OVButtonCell.hpp"
#include "Merrow/bubbles/OVChatUIExtensions.hpp"
#include "Merrow/bubbles/OVConfettiView.hpp"
#include "Merrow/bubbles/OVPrivacyViewController.hpp"
#include "Merrow/bubbles/OVStandardBubbleCell.hpp"
#include "Merrow/theme/MerrowBundle.hpp"
#include "Merrow/theme/OVAppearanceManager.hpp"
#include "NKExtensions/ui/UIViewControllerHelpers.hpp"
#include "platform/components/ImagePipeline.hpp"
#include "platform/gfx/TextMetrics.hpp"
#include "platform/render/ViewRenderer.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/Excerpt.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/runtime/Trace.hpp"
#include "platform/ui/controllers/UINavigationController.hpp"
#include "platform/ui/controllers/UIPopoverPresentationController.hpp"
#include "platform/ui/controls/UIImageView.hpp"
#include "platform/ui/lists/UINib.hpp"
#include "platform/values/Calendar.hpp"

namespace ov {

// A view that cannot be rendered gives an empty image, so the caller has no failure to handle.
pf::UIImage asImage(pf::UIView& view) {
    return pf::ViewRenderer::image(view).value_or(pf::UIImage());
}

}  // namespace ov

namespace {

// Hands out a shared pointer, so the theme stays alive for the caller even if another one is
// installed meanwhile.
std::shared_ptr<OVAppearance> installedAppearance() {
    auto appearance = OVAppearanceManager::shared()->appearance;
    if (!appearance) {
        pf::fatal("OVBubbleViewController: no chat theme is installed");
    }
    return appearance;
}

// A coordinate as the platform writes it: always with a fraction ("12.0", "0.5").
std::string number(pf::CGFloat value) {
    char text[64];
    // Whole values get one decimal, so 12 becomes "12.0"; others take up to 17 significant digits,
    // so 12.25 stays "12.25". Infinities and NaN fail the first test and take the second format
    // too.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15) {
        std::snprintf(text, sizeof text, "%.1f", value);
    } else {
        std::snprintf(text, sizeof text, "%.17g", value);
    }
    return text;
}

// Builds the tail of the trace lines: an offset of (0, 12) with a content of 320 by 600 gives
// "(0.0, 12.0) , size: (320.0, 600.0)".
std::string offsetAndSize(const pf::UIScrollView& table) {
    const auto offset = table.contentOffset();
    const auto size = table.contentSize();
    return "(" + number(offset.x) + ", " + number(offset.y) + ") , size: (" + number(size.width) + ", " +
           number(size.height) + ")";
}

// True when the nib `name` (the host application's first) makes a cell that draws custom
// content: a bubble cell of the host's own, not the framework's standard or end-of-bot cell,
// which cannot. Stored content may name any cell, also one the host never registered.
bool drawsCustomContent(const std::string& name) {
    auto handle = ov::MerrowNib(name);
    auto nib = pf::UINib::named(handle.name(), handle.bundle());
    if (!nib) {
        return false;
    }
    // The answer needs a real cell, so each call builds the nib's views and drops them again. Only
    // the first top-level view is looked at.
    const auto views = nib->instantiate();
    const auto* cell = views.empty() ? nullptr : dynamic_cast<OVStandardBubbleCell*>(views.front().get());
    // typeid compares the exact class: a subclass of the standard cell passes and the standard
    // cell itself does not. The cast then also rules out the end-of-bot cell and its subclasses.
    return cell != nullptr && typeid(*cell) != typeid(OVStandardBubbleCell) &&
           dynamic_cast<const OVButtonCell*>(cell) == nullptr;
}

// Registers the nib `name` (the host application's first) under the same identifier.
void registerMerrowNib(pf::UITableView& table, const std::string& name) {
    auto handle = ov::MerrowNib(name);
    // Registered under the name asked for, not the handle's, because the table is later asked for
    // a cell by that same name. A nib that is not found registers nothing.
    if (auto nib = pf::UINib::named(handle.name(), handle.bundle())) {
        table.registerNib(*nib, name);
    }
}

}  // namespace

// Every update and scroll works on the table, which exists once the view has loaded.
pf::UITableView& OVBubbleViewController::table() const {
    // Some methods call table() only for this check and then use tableView directly.
    if (!tableView) {
        pf::fatal("OVBubbleViewController: the list is used before its view loaded");
    }
    return *tableView;
}

OVBubbleViewController::OVBubbleViewController() = default;

OVBubbleViewController::OVBubbleViewController(std::optional<std::string> nibName,
                                               std::shared_ptr<pf::Bundle> bundle)
    : OVSectionsMessagesTableViewController(std::move(nibName), std::move(bundle)) {}

// The timers and animations started here capture the controller weakly at most, so a pending one
// does not put off its destruction.
OVBubbleViewController::~OVBubbleViewController() {
    pf::trace("bubble deinit");
}

// The delegate is held weakly and locked before each use, so the caller must keep it alive.
std::shared_ptr<OVBubbleViewController> OVBubbleViewController::controller(
    const std::shared_ptr<OVBubbleViewControllerDelegate>& delegate) {
    auto list = std::make_shared<OVBubbleViewController>();
    list->delegate = delegate;
    return list;
}

// --- controller ---

void OVBubbleViewController::viewDidLoad() {
    // The base class goes first, since the lines below use tableView without a check.
    OVSectionsMessagesTableViewController::viewDidLoad();
    // Must come before the header nib is looked up below, or that lookup could find nothing to
    // register.
    ov::registerBubbleResources();
    tableView->separatorStyle = pf::UITableViewCellSeparatorStyle::none;
    const auto appearance = installedAppearance();
    if (appearance->customBackgroundImage) {
        auto background = pf::UIView::make<pf::UIImageView>(appearance->customBackgroundImage);
        background->setContentMode(pf::UIViewContentMode::scaleAspectFill);
        tableView->setBackgroundView(background);
    }
    tableView->setBackgroundColor(appearance->customBackgroundColor);
    auto header = ov::MerrowNib(ov::kBubbleHeaderNibName);
    if (auto nib = pf::UINib::named(header.name(), header.bundle())) {
        tableView->registerHeaderFooterNib(*nib, kHeaderReuseIdentifier);
    }
    tableView->keyboardDismissMode = pf::UIScrollViewKeyboardDismissMode::onDrag;
    // A static switch, so it applies to the image pipeline as a whole and not just to this list.
    pf::ImagePipeline::setKeepsAnimatedData(true);
}

void OVBubbleViewController::viewWillDisappear(bool animated) {
    OVSectionsMessagesTableViewController::viewWillDisappear(animated);
    // The confetti may sit in the navigation controller's view, which stays on screen when this
    // list leaves it.
    stopConfetti();
}

// Starting and stopping the confetti both go through here, so the view is searched for where it
// was added. Inside a navigation controller the effect covers that controller's whole view.
std::shared_ptr<pf::UIView> OVBubbleViewController::effectsContainer() {
    if (auto navigation = navigationController()) {
        return navigation->view();
    }
    return view();
}

void OVBubbleViewController::stopConfetti() {
    // The tag is the only handle on a running shower; when no view carries it, nothing happens.
    if (auto confetti = effectsContainer()->viewWithTag(kConfettiViewTag)) {
        confetti->removeFromSuperview();
    }
}

// --- send effects ---

void OVBubbleViewController::playBackgroundAnimation(std::optional<BackgroundAnimation> type) {
    // An empty optional equals no animation, so a message without an effect plays nothing.
    if (type == BackgroundAnimation::confetti) {
        startConfetti();
    }
}

void OVBubbleViewController::playForegroundAnimation(std::optional<ForegroundAnimation> type,
                                                     const std::string& messageId) {
    if (type == ForegroundAnimation::bubble) {
        startBuble(messageId);
    }
}

void OVBubbleViewController::startConfetti() {
    // Takes away a shower that is still there, so that two never overlap and the tag stays unique.
    stopConfetti();
    auto confetti = pf::UIView::make<OVConfettiView>(pf::Rect(pf::Point{0, 0}, view()->bounds().size));
    confetti->setTag(kConfettiViewTag);
    confetti->colors = OVConfettiView::defaultColors();
    confetti->intensity = 0.7F;
    confetti->type = OVConfettiView::ConfettiType::Diamond();
    effectsContainer()->addSubview(confetti);
    confetti->startConfetti();
    // The timer refers to this one shower. If it was removed or replaced before the time is up,
    // the lock fails or reaches only the old view, so a newer shower is not cut short.
    std::weak_ptr<OVConfettiView> weakConfetti = confetti;
    pf::postAfter(kConfettiDuration, [weakConfetti] {
        if (auto shower = weakConfetti.lock()) {
            shower->stopConfetti();
        }
    });
}

// Carries the message id through the delay rather than an index path, because rows may be added or
// moved before the timer fires.
void OVBubbleViewController::startBuble(const std::string& messageId) {
    std::weak_ptr<OVBubbleViewController> weakSelf =
        std::static_pointer_cast<OVBubbleViewController>(shared_from_this());
    pf::postAfter(kBubblePopDelay, [weakSelf, messageId] {
        if (auto self = weakSelf.lock()) {
            self->makeBubble(messageId);
        }
    });
}

void OVBubbleViewController::makeBubble(const std::string& messageId) {
    // Tests tableView itself instead of calling table(): this runs from a timer, where a missing
    // row or view means there is nothing to animate, not an error.
    const auto found = indexPath(messageId);
    if (!found || !tableView) {
        return;
    }
    auto cell = tableView->cellForRow(*found);
    // A row that is not on screen has no cell and gets no effect.
    if (!cell) {
        return;
    }
    // Set outside the animation, so the cell starts at a tenth of its size and grows back to its
    // normal transform.
    cell->setTransform(pf::AffineTransform::scale(0.1, 0.1));
    pf::UIView::animate(kBubblePopDuration, 0, 0.2, 6.0, pf::UIViewAnimationOptions::allowUserInteraction,
                        [cell] { cell->setTransform(pf::AffineTransform::identity()); });
}

// --- model ---

std::vector<std::shared_ptr<OVMessagesSection>> OVBubbleViewController::buildModel() {
    const auto calendar = pf::Calendar::current();
    // A date between two dates of one hour is in that hour too: once the hour's last
    // millisecond is known to be in it, the messages that follow in that hour need no
    // calendar work.
    double knownFrom = 1;
    // An upper end below the lower one makes the range empty, so the first message goes to the
    // calendar.
    double knownTo = 0;
    double knownStart = 0;
    // Gives the start of a date's hour in seconds since 1970, the key of its section. A message at
    // 10:20 sets the known range to 10:20 up to 10:59:59.999; one at 10:45 then gets 10:00 without
    // the calendar, while one at 10:05 lies before the range and asks it again.
    auto hourOf = [&](pf::Date date) {
        const double at = date.timeIntervalSince1970();
        if (at >= knownFrom && at <= knownTo) {
            return knownStart;
        }
        const double start = calendar.startOfHour(date).timeIntervalSince1970();
        // The calendar must confirm that this last millisecond is in the same hour; an hour that a
        // clock change cuts short fails the test below and is not remembered.
        const double last = start + 3599.999;
        if (at >= start && at <= last &&
            calendar.startOfHour(pf::Date(last)).timeIntervalSince1970() == start) {
            knownFrom = at;
            knownTo = last;
            knownStart = start;
        }
        return start;
    };
    auto groups = ov::groupArrayBy(
        chatContent,
        [&hourOf](const std::shared_ptr<OVMessage>& message) { return hourOf(message->createdAt()); },
        [](const std::shared_ptr<OVMessage>& a, const std::shared_ptr<OVMessage>& b) {
            return a->createdAt() < b->createdAt();
        });
    // The keys are sorted on their own, so the sections run from the oldest hour to the newest
    // whatever order the groups come in.
    std::vector<double> keys;
    keys.reserve(groups.size());
    for (const auto& [key, group] : groups) {
        keys.push_back(key);
    }
    std::sort(keys.begin(), keys.end());
    std::vector<std::shared_ptr<OVMessagesSection>> sections;
    for (double key : keys) {
        const auto& group = groups[key];
        const std::string title = group.empty() ? "" : ov::formatted(group.front()->createdAt());
        sections.push_back(std::make_shared<OVMessagesSection>(title, group));
    }
    // Passes the hours to updateUI, which empties this field before the call: finding it filled
    // tells it that this method made the sections and not an override.
    m_builtSectionHours = std::move(keys);
    return sections;
}

// A section's title comes from its first message, so this must follow each change of that message.
// It formats the date as buildModel does, so a section changed in place reads like a rebuilt one.
void OVBubbleViewController::retitleSection(std::size_t index) {
    const auto& messages = model[index]->messages;
    model[index]->title = messages.empty() ? "" : ov::formatted(messages.front()->createdAt());
}

// Puts one message where a rebuild would put it. With hours 9:00 and 11:00, a message of 10:15
// finds index 1 and opens a section there; one of 11:30 joins the existing section at index 1.
void OVBubbleViewController::placeInSection(const std::shared_ptr<OVMessage>& message) {
    const pf::Date createdAt = message->createdAt();
    const double hour = pf::Calendar::current().startOfHour(createdAt).timeIntervalSince1970();
    const auto at = std::lower_bound(m_sectionHours.begin(), m_sectionHours.end(), hour);
    // Taken as a number now, because inserting into m_sectionHours invalidates the iterator.
    const auto index = static_cast<std::size_t>(at - m_sectionHours.begin());
    if (at == m_sectionHours.end() || *at != hour) {
        // The hour and its section go in at the same index, which keeps the two lists parallel and
        // sorted.
        m_sectionHours.insert(at, hour);
        model.insert(model.begin() + static_cast<std::ptrdiff_t>(index),
                     std::make_shared<OVMessagesSection>(ov::formatted(createdAt),
                                                         std::vector<std::shared_ptr<OVMessage>>{message}));
        return;
    }
    auto& messages = model[index]->messages;
    // upper_bound places the message after those with the same date, so equal dates keep their
    // order of arrival: a new 10:05 goes behind the 10:05 already there.
    const auto place = std::upper_bound(
        messages.begin(), messages.end(), createdAt,
        [](pf::Date date, const std::shared_ptr<OVMessage>& other) { return date < other->createdAt(); });
    // Decided before the insertion, which invalidates `place`.
    const bool first = place == messages.begin();
    messages.insert(place, message);
    if (first) {
        retitleSection(index);
    }
}

// Applies a noted change to the sections without rebuilding them. False means that the caller must
// rebuild; the model may be half changed by then, so it must not be shown as it is.
bool OVBubbleViewController::placeInSections(const std::vector<MessageReplacement>& replaced,
                                             const std::vector<std::shared_ptr<OVMessage>>& added) {
    // Sections made by an override need not follow hours, and differing sizes mean that the hours
    // no longer describe the model.
    if (!m_hourSections || m_sectionHours.size() != model.size()) {
        return false;
    }
    for (const auto& [old, fresh] : replaced) {
        // Replaced messages are recent ones, near the end.
        bool found = false;
        for (std::size_t s = model.size(); s-- > 0 && !found;) {
            auto& messages = model[s]->messages;
            for (std::size_t r = messages.size(); r-- > 0;) {
                // Messages are matched by object, not by id, so the note must hold the very object
                // that the list shows.
                if (messages[r] != old) {
                    continue;
                }
                found = true;
                const pf::Date date = fresh->createdAt();
                // With the same date neither the order nor the section's title can change, so the
                // new message takes the old one's place.
                if (date == old->createdAt()) {
                    messages[r] = fresh;
                    break;
                }
                // A message whose date moved goes where the list's order puts it, unless
                // messages of the same date leave that order to their places in chatContent.
                const auto sameDate = [&date](const std::shared_ptr<OVMessage>& m) {
                    return m->createdAt() == date;
                };
                messages.erase(messages.begin() + static_cast<std::ptrdiff_t>(r));
                if (messages.empty()) {
                    // This can free the section that `messages` refers to, so the reference is not
                    // used after this point; the break below and `found` end both loops.
                    model.erase(model.begin() + static_cast<std::ptrdiff_t>(s));
                    m_sectionHours.erase(m_sectionHours.begin() + static_cast<std::ptrdiff_t>(s));
                } else if (r == 0) {
                    retitleSection(s);
                }
                // The target section is looked up only after the removal, which may have shifted
                // the indexes.
                const double hour = pf::Calendar::current().startOfHour(date).timeIntervalSince1970();
                const auto at = std::lower_bound(m_sectionHours.begin(), m_sectionHours.end(), hour);
                if (at != m_sectionHours.end() && *at == hour) {
                    const auto& others =
                        model[static_cast<std::size_t>(at - m_sectionHours.begin())]->messages;
                    if (std::any_of(others.begin(), others.end(), sameDate)) {
                        return false;
                    }
                }
                placeInSection(fresh);
                break;
            }
        }
        if (!found) {
            return false;
        }
    }
    // Additions come last and land behind messages of the same date, which fits messages appended
    // to chatContent.
    for (const auto& message : added) {
        placeInSection(message);
    }
    return true;
}

// Used both to measure the header and to draw it, so the height fits the text.
pf::UIFont OVBubbleViewController::headerFont() {
    return installedAppearance()->regularFont(
        pf::UIFont::preferred(pf::UIFont::TextStyle::footnote).pointSize());
}

std::optional<pf::CGFloat> OVBubbleViewController::heightForHeaderInSection(pf::UITableView&, long section) {
    const auto& title = model.at(static_cast<std::size_t>(section))->title;
    if (!title) {
        // A height of zero goes with the missing view that viewForHeaderInSection returns for the
        // same case; the two must agree.
        return 0;
    }
    // The 16 points are the title's margins in the header built by makeHeader, 8 above and 8
    // below: a text 15 high gives a header of 31.
    return pf::TextMetrics::current()->size(*title, headerFont()).height + 16;
}

std::shared_ptr<pf::UIView> OVBubbleViewController::viewForHeaderInSection(pf::UITableView& table,
                                                                           long section) {
    const auto& title = model.at(static_cast<std::size_t>(section))->title;
    if (!title) {
        return nullptr;
    }
    auto header = std::dynamic_pointer_cast<NFBHeaderSection>(
        table.dequeueReusableHeaderFooterView(kHeaderReuseIdentifier));
    if (!header) {
        pf::fatal("OVBubbleViewController: the header nib holds no NFBHeaderSection");
    }
    if (auto label = header->nkTitleLabel) {
        label->setFont(headerFont());
        label->setText(*title);
        label->setTextAlignment(pf::NSTextAlignment::center);
        // Without a colour in the theme the label keeps the one it has.
        if (const auto& colour = installedAppearance()->customSectionDateColor) {
            label->setTextColor(*colour);
        }
    }
    return header;
}

// Picks the reuse identifier and makes sure that its nib is registered before the table is asked
// for the cell. The result is a reference, which for custom content points into that content.
const std::string& OVBubbleViewController::cellIdentifier(const OVMessage& message) {
    table();
    const auto& content = message.content();
    if (const auto* custom = content.as<OVMessageContent::Custom>()) {
        if (!drawsCustomContent(custom->cellIdentifier)) {
            ov::logWarning("The custom cell " + pf::quotedExcerpt(custom->cellIdentifier) +
                           " is not registered by the host; its content is shown as plain text");
            // The standard cell then shows text, because displayableMessageContent applies the
            // same test to the same content. The two must stay in step.
            return registeredCellIdentifier(message);
        }
        registerMerrowNib(*tableView, custom->cellIdentifier);
        return custom->cellIdentifier;
    }
    if (content.kind() == OVMessageContent::Kind::endBot) {
        // Static, since the function returns a reference that has to outlive the call.
        static const std::string buttonIdentifier = kButtonCellIdentifier;
        registerMerrowNib(*tableView, buttonIdentifier);
        return buttonIdentifier;
    }
    return registeredCellIdentifier(message);
}

// Only forgets what was registered: registeredCellIdentifier registers each nib again when it is
// next needed.
void OVBubbleViewController::registerCells() {
    table();
    m_registeredCells.clear();
}

const std::string& OVBubbleViewController::registeredCellIdentifier(const OVMessage& message) {
    const auto& identifier = message.cellIdentifier();
    // The insertion succeeds only the first time an identifier is seen since registerCells, so its
    // nib is registered once per update and not once per row.
    if (m_registeredCells.insert(identifier).second) {
        registerCellNib(identifier);
    }
    return identifier;
}

// Returns the content itself or a replacement kept in m_displayableContent. The next replacement
// overwrites that one, so the result must be used before another call.
const OVMessageContent& OVBubbleViewController::displayableMessageContent(const OVMessageContent& content) {
    if (const auto* custom = content.as<OVMessageContent::Custom>();
        custom && !drawsCustomContent(custom->cellIdentifier)) {
        return m_displayableContent.emplace(OVMessageContent::text(content.logDescription()));
    }
    if (const auto* list = content.as<OVMessageContent::MultipleObject>()) {
        // A list with a single object is shown through its title alone; a null object or a missing
        // title gives an empty string. Longer and empty lists pass unchanged.
        if (list->objects.size() == 1) {
            const auto& object = list->objects.front();
            return m_displayableContent.emplace(
                OVMessageContent::extrapolatedMessageContent(object && object->title ? *object->title : ""));
        }
    }
    return content;
}

OVBubbleLayoutContext OVBubbleViewController::getBubbleLayoutContext(const pf::IndexPath& indexPath) const {
    const auto message = msg(indexPath);
    // A message without a sender counts as incoming.
    const bool incoming = !(message->sender() && message->sender()->isCurrentUser);
    const auto next = getNextSectionMessage(indexPath);
    // An end-of-bot row is no bubble, so it does not count as a follower: of two bot texts before
    // such a row, the first is followed and the second is not.
    const bool followed =
        next && next->content().kind() != OVMessageContent::Kind::endBot && message->isSameSender(*next);
    return OVBubbleLayoutContext(incoming, followed);
}

// Most of the work depends on requieredToBeCache(): ordinary content takes a reused cell from the
// table and is set up each time, while the rest keeps a cell of its own in specialCell, under the
// message's id.
std::shared_ptr<pf::UITableViewCell> OVBubbleViewController::cellForRowAt(pf::UITableView& table,
                                                                          const pf::IndexPath& indexPath) {
    const auto message = msg(indexPath);
    std::shared_ptr<OVStandardBubbleCell> cell;
    if (!message->content().requieredToBeCache()) {
        cell = std::dynamic_pointer_cast<OVStandardBubbleCell>(
            table.dequeueReusableCell(cellIdentifier(*message), indexPath));
        if (!cell) {
            pf::fatal("OVBubbleViewController: the cell of message " + message->messageId() +
                      " is not a bubble cell");
        }
    } else {
        auto kept = specialCell.find(message->messageId());
        if (kept != specialCell.end()) {
            // A kept cell is set up once, except a typing bubble: once the message is sent it
            // shows the GIF or web page it was typing.
            cell = std::dynamic_pointer_cast<OVStandardBubbleCell>(kept->second);
            // The cell's content is what it showed last and the message's is what it must show
            // now; only a change from waiting to something else goes on to a new set-up.
            const bool wasTyping =
                cell && cell->content && cell->content->kind() == OVMessageContent::Kind::waiting;
            if (!wasTyping || message->content().kind() == OVMessageContent::Kind::waiting) {
                return kept->second;
            }
        } else {
            // Made outside the table's reuse pool, so that no other message is given this cell.
            cell = OVStandardBubbleCell::cellFromXib();
            specialCell[message->messageId()] = cell;
        }
    }
    const auto sender = message->sender();
    // The displayable content is made inside the call, as it may sit in the buffer that the next
    // message overwrites.
    cell->setup(message->messageId(), getBubbleLayoutContext(indexPath),
                displayableMessageContent(message->content()), sender ? sender->image : std::nullopt,
                message->gprd(), message->isStrong(),
                std::dynamic_pointer_cast<OVChatCellDelegate>(shared_from_this()));
    // Laid out at the width the table then measures it at: a cell laid out at another width
    // first (a new one has its nib's) would lay its text out once more, which for a text of a
    // million characters is a good part of a second.
    if (const pf::CGFloat width = table.bounds().width(); width > 0) {
        const pf::Rect frame = cell->frame();
        cell->setFrame(pf::Rect(frame.origin.x, frame.origin.y, width, frame.height()));
    }
    cell->setNeedsLayout();
    cell->layoutIfNeeded();
    return cell;
}

// --- cell delegate ---

void OVBubbleViewController::failedIconPressed(const std::string& messageId) {
    if (auto owner = delegate.lock()) {
        owner->shouldRetrySendingMessage(messageId);
    }
}

void OVBubbleViewController::gprdPressed(const std::string& text, const std::shared_ptr<pf::UIView>& from) {
    auto privacy = OVPrivacyViewController::controller(text);
    // Set before the popover controller is asked for, since that object belongs to this style of
    // presentation.
    privacy->setModalPresentationStyle(pf::UIModalPresentationStyle::popover);
    if (auto popover = privacy->popoverPresentationController()) {
        popover->setSourceView(from);
        popover->sourceRect = from ? from->bounds() : pf::Rect::zero();
        popover->setDelegate(
            std::dynamic_pointer_cast<pf::UIPopoverPresentationControllerDelegate>(shared_from_this()));
    }
    privacy->preferredContentSize = kPrivacyPopoverSize;
    // Kept so that scrollViewDidScroll can close the popover.
    gprdController = privacy;
    present(privacy, true);
}

void OVBubbleViewController::chatCellTextViewWillInteractWithURL() {}

void OVBubbleViewController::chatButtonPressed(const std::string& messageId) {
    if (auto owner = delegate.lock()) {
        owner->chatCellButtonPressed(messageId);
    }
}

// Without this answer the platform would turn the popover into a full screen on narrow devices.
std::optional<pf::UIModalPresentationStyle> OVBubbleViewController::adaptivePresentationStyle(
    pf::UIPopoverPresentationController&) {
    return pf::UIModalPresentationStyle::none;
}

void OVBubbleViewController::popoverPresentationControllerDidDismissPopover(
    pf::UIPopoverPresentationController&) {
    // From here on a scroll finds no popover to close.
    gprdController = nullptr;
}

// --- updates ---

std::optional<pf::IndexPath> OVBubbleViewController::lastIndexPath() const {
    // Looks at the last section only: if that one is empty there is no last row, even when earlier
    // sections have some.
    if (model.empty() || model.back()->messages.empty()) {
        return std::nullopt;
    }
    return pf::IndexPath::forItem(static_cast<long>(model.back()->messages.size()) - 1,
                                  static_cast<long>(model.size()) - 1);
}

void OVBubbleViewController::addMessage(const std::shared_ptr<OVMessage>& message) {
    // Appended before the update, because a rebuild reads chatContent and not the note.
    chatContent.push_back(message);
    willShowChange({}, {message});
    updateUI(OVCellAnimation::insertion);
}

// Leaves a note for the next updateUI, which uses it up; chatContent must already hold the change.
// A second note replaces the first, so one call has to carry everything that changed.
void OVBubbleViewController::willShowChange(std::vector<MessageReplacement> replaced,
                                            std::vector<std::shared_ptr<OVMessage>> added) {
    m_pendingChange.emplace(std::move(replaced), std::move(added));
}

void OVBubbleViewController::updateUI(OVCellAnimation animation) {
    table();
    auto change = std::move(m_pendingChange);
    // A moved-from optional still counts as filled, so it is emptied by hand; otherwise the next
    // update would apply a spent note.
    m_pendingChange.reset();
    if (!change || !placeInSections(change->first, change->second)) {
        // Emptied first, so that a value found after buildModel can only come from this call.
        m_builtSectionHours.reset();
        model = buildModel();
        // The hours are this list's only when its own buildModel made the sections.
        m_hourSections = m_builtSectionHours.has_value();
        m_sectionHours = m_builtSectionHours ? std::move(*m_builtSectionHours) : std::vector<double>();
        m_builtSectionHours.reset();
    }
    registerCells();
    switch (animation) {
        case OVCellAnimation::insertion: {
            // Measured on the cell that the table still shows before it reloads.
            const auto origin = getAvatarAnimationOrigin();
            reloadDataWithoutMoving();
            // With an origin, the bot's picture flies from the previous row to the new one;
            // without it, the new row's own picture fades in.
            if (origin) {
                animatePictureBetweenCells(*origin);
            } else if (const auto last = lastIndexPath()) {
                auto cell = std::dynamic_pointer_cast<OVStandardBubbleCell>(tableView->cellForRow(*last));
                if (cell && cell->avatarImageView) {
                    auto avatar = cell->avatarImageView;
                    avatar->setAlpha(0);
                    pf::UIView::animate(kAnimationDuration, [avatar] { avatar->setAlpha(1); });
                }
            }
            animateNewCell();
            break;
        }
        case OVCellAnimation::update: {
            // A modification can move a message to another hour's section: the table takes
            // the new shape before the last row is brought up to date.
            bool sameShape = tableView->numberOfSections() == static_cast<long>(model.size());
            // Compares the rows of each section: a table showing 3 and 1 rows against a model of 3
            // and 2 has to reload.
            for (std::size_t s = 0; sameShape && s < model.size(); ++s) {
                sameShape = tableView->numberOfRows(static_cast<long>(s)) ==
                            static_cast<long>(model[s]->messages.size());
            }
            if (!sameShape) {
                reloadDataWithoutMoving();
            }
            const auto last = lastIndexPath();
            if (!last) {
                return;
            }
            auto cell = std::dynamic_pointer_cast<OVStandardBubbleCell>(tableView->cellForRow(*last));
            // A last row that is off screen needs no refresh now; it is set up when the table asks
            // for it.
            if (!cell) {
                return;
            }
            const auto message = msg(*last);
            const auto context = getBubbleLayoutContext(*last);
            // Raised only after the early returns above, since the animation's completion is what
            // lowers it again.
            isAdjustingCellContent = true;
            std::weak_ptr<OVBubbleViewController> weakSelf =
                std::static_pointer_cast<OVBubbleViewController>(shared_from_this());
            auto table = tableView;
            pf::UIView::animate(
                kAnimationDuration, 0, pf::UIViewAnimationOptions::none,
                [weakSelf, table, cell, message, context] {
                    auto self = weakSelf.lock();
                    if (!self) {
                        return;
                    }
                    // The pair of calls around the set-up makes the table measure its rows again,
                    // so the row's height changes along with its content and without a reload.
                    table->beginUpdates();
                    const auto sender = message->sender();
                    // The row shows the content as a reload would: a custom answer without a
                    // cell of the host's is plain text here too.
                    cell->setup(message->messageId(), context,
                                self->displayableMessageContent(message->content()),
                                sender ? sender->image : std::nullopt, message->gprd(), message->isStrong(),
                                std::static_pointer_cast<OVChatCellDelegate>(self));
                    table->endUpdates();
                },
                [weakSelf](bool) {
                    if (auto self = weakSelf.lock()) {
                        self->isAdjustingCellContent = false;
                    }
                });
            break;
        }
        case OVCellAnimation::none:
            reloadDataWithoutMoving();
            break;
    }
}

void OVBubbleViewController::reloadDataWithoutMoving() {
    table();
    pf::trace("before offset: " + offsetAndSize(*tableView));
    // Remembered because a reload can move the list.
    const auto offset = tableView->contentOffset();
    tableView->reloadData();
    pf::trace("after offset: " + offsetAndSize(*tableView));
    // The new rows must be laid out before the offset is put back, so that it is applied to the
    // new content size.
    tableView->layoutIfNeeded();
    tableView->setContentOffset(offset, false);
}

void OVBubbleViewController::animateNewCell() {
    const auto last = lastIndexPath();
    if (!last) {
        return;
    }
    auto cell = std::dynamic_pointer_cast<OVStandardBubbleCell>(tableView->cellForRow(*last));
    // The cell holds this view weakly, so it is locked here and kept alive by the animation.
    auto content = cell ? cell->contentWithoutAvatar.lock() : nullptr;
    if (!content) {
        return;
    }
    content->setAlpha(0);
    pf::UIView::animate(kAnimationDuration, [content] { content->setAlpha(1); });
}

// Finds where the previous bot picture stands, in the table's coordinates. The model already holds
// the new message but the table does not, so the row before the model's last is the one still
// shown at the bottom. A message that opens a new hour is alone in its section and gives no
// origin.
std::optional<pf::Rect> OVBubbleViewController::getAvatarAnimationOrigin() {
    const auto last = lastIndexPath();
    if (!last || model.back()->messages.size() < 2) {
        return std::nullopt;
    }
    const auto previous = pf::IndexPath::forItem(last->row - 1, last->section);
    const auto byBot = [](const std::shared_ptr<OVMessage>& message) {
        return !(message->sender() && message->sender()->isCurrentUser);
    };
    if (!byBot(msg(*last)) || !byBot(msg(previous))) {
        return std::nullopt;
    }
    auto cell = std::dynamic_pointer_cast<OVStandardBubbleCell>(tableView->cellForRow(previous));
    if (!cell || !cell->avatarImageView) {
        return std::nullopt;
    }
    const auto& avatar = cell->avatarImageView;
    // Converted to the table's coordinates, because the flying snapshot becomes a subview of the
    // table.
    return avatar->superview() ? avatar->superview()->convert(avatar->frame(), tableView.get())
                               : avatar->frame();
}

void OVBubbleViewController::animatePictureBetweenCells(const pf::Rect& fakeImageFrame) {
    const auto last = lastIndexPath();
    if (!last || model.back()->messages.size() < 2) {
        return;
    }
    // The flight needs the row it starts from to be on screen still.
    if (!tableView->cellForRow(pf::IndexPath::forItem(last->row - 1, last->section))) {
        return;
    }
    auto cell = std::dynamic_pointer_cast<OVStandardBubbleCell>(tableView->cellForRow(*last));
    if (!cell || !cell->avatarImageView) {
        return;
    }
    auto avatar = cell->avatarImageView;
    // Taken while the picture is visible; it is hidden a few lines below.
    auto snapshot = pf::UIView::make<pf::UIImageView>(ov::asImage(*avatar));
    snapshot->setFrame(fakeImageFrame);
    const auto destination = avatar->superview()
                                 ? avatar->superview()->convert(avatar->frame(), tableView.get())
                                 : avatar->frame();
    // Hidden during the flight, so that the picture is not seen twice.
    avatar->setAlpha(0);
    tableView->addSubview(snapshot);
    isMovingProfile = true;
    std::weak_ptr<OVBubbleViewController> weakSelf =
        std::static_pointer_cast<OVBubbleViewController>(shared_from_this());
    pf::UIView::animate(
        kAnimationDuration, 0, 0.8, 0.5, pf::UIViewAnimationOptions::none,
        [snapshot, destination] { snapshot->setFrame(destination); },
        [weakSelf, snapshot, avatar](bool) {
            // The snapshot goes and the real picture returns even when the controller no longer
            // exists.
            snapshot->removeFromSuperview();
            avatar->setAlpha(1);
            if (auto self = weakSelf.lock()) {
                self->isMovingProfile = false;
                self->updateDataIfDirty();
            }
        });
}

void OVBubbleViewController::updateDataIfDirty() {
    if (!pendingScrollAnimation) {
        return;
    }
    const auto type = *pendingScrollAnimation;
    // Emptied before the scroll starts: its completion calls this method again, and a request left
    // in place would repeat without end.
    pendingScrollAnimation.reset();
    pf::trace("updateDirtyData");
    scrollLast(type, true);
}

// --- scrolling ---

void OVBubbleViewController::scrollLast(OVScrollTypeAnimation animationType, bool animated) {
    table();
    // One choice for both ways of running: whereverInScreen brings the last message into view, and
    // the other types go down to the table's footer.
    const auto scroll = [animationType](OVBubbleViewController& list, bool withAnimation) {
        if (animationType == OVScrollTypeAnimation::whereverInScreen) {
            list.scrollToLastCell(withAnimation);
        } else {
            list.scrollToLastRow(withAnimation);
        }
    };
    if (!animated) {
        // An immediate scroll has no completion, so it neither raises isAnimatingScroll nor runs a
        // waiting request.
        scroll(*this, false);
        return;
    }
    isAnimatingScroll = true;
    std::weak_ptr<OVBubbleViewController> weakSelf =
        std::static_pointer_cast<OVBubbleViewController>(shared_from_this());
    pf::UIView::animate(
        kAnimationDuration, 0, 0.8, 0, pf::UIViewAnimationOptions::none,
        [weakSelf, scroll] {
            if (auto self = weakSelf.lock()) {
                scroll(*self, true);
            }
        },
        [weakSelf](bool) {
            if (auto self = weakSelf.lock()) {
                // Lowered before the waiting scroll is started, which raises it again; in the
                // other order the new scroll would lose its flag.
                self->isAnimatingScroll = false;
                self->updateDataIfDirty();
            }
        });
}

void OVBubbleViewController::scrollToLastCell(bool animated) {
    if (const auto last = lastIndexPath()) {
        // The position `none` moves the list only as far as needed to show the row, and not at all
        // if it is already visible.
        tableView->scrollToRow(*last, pf::UITableViewScrollPosition::none, animated);
    }
}

void OVBubbleViewController::scrollToLastRow(bool animated) {
    const auto& footer = tableView->tableFooterView();
    // The footer marks the end of the list, so without one this does nothing.
    if (!footer) {
        return;
    }
    tableView->scrollRectToVisible(footer->convert(footer->bounds(), tableView.get()), animated);
}

void OVBubbleViewController::mustReloadCell(const std::optional<std::string>& messageId) {
    if (!messageId) {
        return;
    }
    // An id without a row is ignored; table() is asked for only once there is a row to reload.
    if (const auto found = indexPath(*messageId)) {
        table().reloadRows({*found}, pf::UITableViewRowAnimation::fade);
    }
}

void OVBubbleViewController::scrollViewDidScroll(pf::UIScrollView& scrollView) {
    // The popover points at a badge inside a row, and scrolling moves that row away from under it.
    if (gprdController) {
        nk::dismissController(*gprdController);
    }
    if (auto owner = delegate.lock()) {
        owner->scrollViewDidScroll(scrollView);
    }
}
