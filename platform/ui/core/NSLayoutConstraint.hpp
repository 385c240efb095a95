// A layout constraint: firstItem.firstAttribute (relation) multiplier × secondItem.secondAttribute
// + constant, with a priority.
//
// An active constraint is held by exactly one view (its owner): the one it was added to, or,
// when activated, the closest common ancestor of its items (the view itself for a constant
// size). The owner holds it strongly; the constraint knows its items and its owner weakly.
// Changing the constant or the priority, activating or deactivating marks the owner (and its
// superview) for layout. Main thread.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/geom/Geometry.hpp"
#include "platform/geom/UIEnums.hpp"
#include "platform/runtime/NSObject.hpp"
#include "platform/ui/core/NSLayoutItem.hpp"

namespace pf {

class UIView;

class NSLayoutConstraint : public NSObject, public std::enable_shared_from_this<NSLayoutConstraint> {
public:
    using List = std::vector<std::shared_ptr<NSLayoutConstraint>>;

    NSLayoutConstraint(NSLayoutItem firstItem, NSLayoutAttribute firstAttribute, NSLayoutRelation relation,
                       NSLayoutItem secondItem, NSLayoutAttribute secondAttribute, CGFloat multiplier,
                       CGFloat constant);
    ~NSLayoutConstraint() override;

    // init(item:attribute:relatedBy:toItem:attribute:multiplier:constant:).
    static std::shared_ptr<NSLayoutConstraint> make(NSLayoutItem firstItem, NSLayoutAttribute firstAttribute,
                                                    NSLayoutRelation relation, NSLayoutItem secondItem,
                                                    NSLayoutAttribute secondAttribute, CGFloat multiplier = 1,
                                                    CGFloat constant = 0);

    const NSLayoutItem& firstItem() const { return m_firstItem; }
    NSLayoutAttribute firstAttribute() const { return m_firstAttribute; }
    NSLayoutRelation relation() const { return m_relation; }
    const NSLayoutItem& secondItem() const { return m_secondItem; }
    NSLayoutAttribute secondAttribute() const { return m_secondAttribute; }
    CGFloat multiplier() const { return m_multiplier; }

    CGFloat constant() const { return m_constant; }
    // Recorded by an animation block that is running.
    virtual void setConstant(CGFloat constant);
    UILayoutPriority priority() const { return m_priority; }
    void setPriority(UILayoutPriority priority);
    std::string identifier;

    bool isActive() const { return !m_owner.expired(); }
    // Activating installs the constraint in the closest common ancestor of its items; items
    // without one are a programming error.
    void setActive(bool active);
    // The view that holds it while active.
    std::shared_ptr<UIView> owner() const { return m_owner.lock(); }

    // Called by nib loading on constraints that come from an interface file.
    virtual void awakeFromNib() {}

    static void activate(const List& constraints);
    static void deactivate(const List& constraints);

    // The constraints described by a visual format, neither active nor added anywhere. The
    // forms understood: an optional "H:" or "V:" prefix; "|" for the superview; "[name]" for
    // an entry of `views` (a view or a layout guide); connections "-n-", "-(n)-", "-(>=n)-",
    // "-(<=n)-", "-(==n)-" where n is a number or a name in `metrics`, "-" for the standard
    // spacing (8 between items, 20 to the superview), and nothing for adjacency. Items follow
    // the platform's order: in "|-n-[v]" v comes first, in "[v]-n-|" the superview comes first,
    // in "[a]-n-[b]" b comes first. A format outside these forms is a programming error.
    static List constraints(const std::string& visualFormat, unsigned long options,
                            const std::map<std::string, double>& metrics,
                            const std::map<std::string, NSLayoutItem>& views);

    // The view that must hold this constraint when activated (none when the items have no
    // common ancestor).
    std::shared_ptr<UIView> installationView() const;

private:
    friend class UIView;
    void markOwnerForLayout();

    NSLayoutItem m_firstItem;
    NSLayoutAttribute m_firstAttribute;
    NSLayoutRelation m_relation;
    NSLayoutItem m_secondItem;
    NSLayoutAttribute m_secondAttribute;
    CGFloat m_multiplier;
    CGFloat m_constant;
    UILayoutPriority m_priority = LayoutPriority::required;
    std::weak_ptr<UIView> m_owner;
};

}  // namespace pf
