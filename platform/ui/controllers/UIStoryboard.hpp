// A storyboard: the scenes of a set of screens, each a controller factory with its segues
// and its cell prototypes, and the initial scene.
//
// Storyboards are code: a definition is registered in the resource registry (kind
// "storyboardc") under its bundle and name, and `open` finds it there. Instantiating a scene
// makes the controller, ties it to the storyboard (its `storyboard()`, its segues) and calls
// its awakeFromNib; its view is not loaded. The embed segues of a scene run when the
// controller's view loads, before viewDidLoad. Definitions are read-only once registered; a
// storyboard holds its definition, not the controllers. Main thread.
#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/NSObject.hpp"
#include "platform/ui/controllers/UIStoryboardSegue.hpp"

namespace pf {

class UIView;
class UIViewController;

// A cell prototype of a table or collection scene; the list controllers read `factory` with
// the type their list view registers (UITableView::CellFactory, UICollectionView::CellFactory).
struct UIStoryboardPrototype {
    std::string reuseIdentifier;
    std::any factory;
};

class UIStoryboard : public NSObject, public std::enable_shared_from_this<UIStoryboard> {
public:
    struct SegueTemplate {
        std::string identifier;
        std::string destination;  // scene id
        UIStoryboardSegue::Kind kind = UIStoryboardSegue::Kind::show;
        // Embed segues: the view of the source that holds the destination's view.
        std::function<std::shared_ptr<UIView>(UIViewController& source)> containerView;
    };
    using Prototype = UIStoryboardPrototype;
    struct Scene {
        std::function<std::shared_ptr<UIViewController>()> make;
        std::vector<SegueTemplate> segues;
        std::vector<Prototype> prototypes;
    };
    struct Definition {
        std::map<std::string, Scene> scenes;
        std::optional<std::string> initialScene;
    };

    static void registerStoryboard(const std::string& bundleName, const std::string& name,
                                   Definition definition);

    // init(name:bundle:): the storyboard `name` of `bundle` (the main bundle when null). A
    // storyboard the bundle does not hold is a programming error.
    static std::shared_ptr<UIStoryboard> open(const std::string& name,
                                              const std::shared_ptr<Bundle>& bundle = nullptr);

    const std::string& name() const { return m_name; }
    const std::shared_ptr<Bundle>& bundle() const { return m_bundle; }

    // The initial scene's controller; none when the storyboard has no initial scene.
    std::shared_ptr<UIViewController> instantiateInitialViewController();
    // A scene the storyboard does not hold is a programming error.
    std::shared_ptr<UIViewController> instantiateViewController(const std::string& identifier);

    const std::vector<SegueTemplate>& segueTemplates(const std::string& sceneId) const;
    const SegueTemplate* segueTemplate(const std::string& sceneId, const std::string& identifier) const;
    const std::vector<Prototype>& prototypes(const std::string& sceneId) const;

    UIStoryboard(std::string name, std::shared_ptr<Bundle> bundle,
                 std::shared_ptr<const Definition> definition);

private:
    std::string m_name;
    std::shared_ptr<Bundle> m_bundle;
    std::shared_ptr<const Definition> m_definition;
};

}  // namespace pf
