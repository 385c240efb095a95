/*
 * Keeps storyboard definitions in the shared resource registry and builds view controllers from
 * them. A definition is registered under a bundle and a name, then opened by the same pair; the
 * opened storyboard makes controllers through each scene's factory and answers lookups of segues
 * and prototypes by scene id. Registration must come before opening, since a missing definition is
 * fatal.
 */
#include "platform/ui/controllers/UIStoryboard.hpp"

#include "platform/runtime/Error.hpp"
#include "platform/runtime/ResourceRegistry.hpp"
#include "platform/ui/controllers/UIViewController.hpp"

namespace pf {

namespace {
using DefinitionPtr = std::shared_ptr<const UIStoryboard::Definition>;
}

UIStoryboard::UIStoryboard(std::string name, std::shared_ptr<Bundle> bundle,
                           std::shared_ptr<const Definition> definition)
    : m_name(std::move(name)), m_bundle(std::move(bundle)), m_definition(std::move(definition)) {}

void UIStoryboard::registerStoryboard(const std::string& bundleName, const std::string& name,
                                      Definition definition) {
    // The definition is frozen behind a pointer to const, so storyboards opened under this name
    // share it instead of copying its scenes.
    ResourceRegistry::shared()->add(kStoryboardKind, bundleName, name,
                                    DefinitionPtr(std::make_shared<const Definition>(std::move(definition))));
}

std::shared_ptr<UIStoryboard> UIStoryboard::open(const std::string& name,
                                                 const std::shared_ptr<Bundle>& bundle) {
    // Without a bundle the main one is searched, so a storyboard registered under another bundle
    // must be opened with that bundle.
    auto chosen = bundle ? bundle : Bundle::main();
    precondition(chosen != nullptr, "a storyboard was asked for without a main bundle");
    auto definition = ResourceRegistry::shared()->get<DefinitionPtr>(kStoryboardKind, chosen->name(), name);
    if (!definition || !*definition) {
        fatal("Could not find a storyboard named '" + name + "' in bundle \"" + chosen->name() + "\"");
    }
    return std::make_shared<UIStoryboard>(name, chosen, *definition);
}

std::shared_ptr<UIViewController> UIStoryboard::instantiateInitialViewController() {
    // Having no initial scene is allowed and gives null, whereas an initial scene that names an
    // unknown identifier is fatal in the call below.
    if (!m_definition->initialScene) {
        return nullptr;
    }
    return instantiateViewController(*m_definition->initialScene);
}

std::shared_ptr<UIViewController> UIStoryboard::instantiateViewController(const std::string& identifier) {
    auto scene = m_definition->scenes.find(identifier);
    // A scene registered without a factory counts as missing.
    if (scene == m_definition->scenes.end() || !scene->second.make) {
        fatal("Storyboard '" + m_name + "' doesn't contain a view controller with identifier '" + identifier +
              "'");
    }
    auto controller = scene->second.make();
    precondition(controller != nullptr, "a storyboard scene made no controller");
    // The storyboard and scene id are set before awakeFromNib, so an override of it already finds
    // them in place. shared_from_this needs the storyboard to be owned by a shared_ptr, as open
    // arranges.
    controller->m_storyboard = shared_from_this();
    controller->m_sceneId = identifier;
    controller->awakeFromNib();
    return controller;
}

const std::vector<UIStoryboard::SegueTemplate>& UIStoryboard::segueTemplates(
    const std::string& sceneId) const {
    // The function returns a reference, so the empty list for an unknown scene has to outlive the
    // call.
    static const std::vector<SegueTemplate> none;
    auto scene = m_definition->scenes.find(sceneId);
    return scene == m_definition->scenes.end() ? none : scene->second.segues;
}

// The first segue with the identifier wins when several share it. The pointer leads into the
// shared definition and stays valid only while something, such as this storyboard, keeps that
// definition alive.
const UIStoryboard::SegueTemplate* UIStoryboard::segueTemplate(const std::string& sceneId,
                                                               const std::string& identifier) const {
    for (const auto& segue : segueTemplates(sceneId)) {
        if (segue.identifier == identifier) {
            return &segue;
        }
    }
    return nullptr;
}

// An unknown scene gives an empty list, not a fatal error as when instantiating it.
const std::vector<UIStoryboard::Prototype>& UIStoryboard::prototypes(const std::string& sceneId) const {
    static const std::vector<Prototype> none;
    auto scene = m_definition->scenes.find(sceneId);
    return scene == m_definition->scenes.end() ? none : scene->second.prototypes;
}

}  // namespace pf
