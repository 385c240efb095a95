/*
 * Registers the note editor's view builder and storyboard under the library bundle's name. The
 * storyboard's scene makes an NFBNoteViewController that names the view nib, and the builder
 * registered for that nib receives this controller as `owner` and fills its outlet. Both sides
 * depend on the same bundle and on kNoteSceneViewNib, so a changed name must change for both.
 */
#include "DORavuZuzodad/choice/NFBNoteResources.hpp"

#include "DORavuZuzodad/choice/NFBNoteViewController.hpp"
#include "DORavuZuzodad/form/DORavuZuzodadResources.hpp"
#include "platform/gfx/UIFont.hpp"
#include "platform/runtime/ResourceRegistry.hpp"
#include "platform/ui/controllers/UIStoryboard.hpp"

namespace nfb {

namespace {

// The view of the scene's controller, kept inside the storyboard.
constexpr const char* kNoteSceneViewNib = "NFBNote.NoteViewController.view";

// The scene's view: a text view over the whole screen below the bars at its top, in the body
// text style, with a small inset, connected to the editor's outlet.
std::shared_ptr<pf::UIView> makeNoteView(pf::UIViewController& owner) {
    auto root = pf::UIView::make(pf::Rect{0, 0, 375, 667});
    root->setBackgroundColor(pf::UIColor::white());
    auto text = pf::UIView::make<pf::UITextView>(root->bounds());
    // Otherwise the frame given above would become constraints of its own and compete with the
    // four edges below.
    text->setTranslatesAutoresizingMaskIntoConstraints(false);
    text->setFont(pf::UIFont::preferred(pf::UIFont::TextStyle::body));
    text->setTextContainerInset(pf::EdgeInsets{8, 10, 8, 10});
    root->addSubview(text);
    root->addConstraints({text->topAnchor().constraint(owner.topLayoutGuide()->bottomAnchor()),
                          root->bottomAnchor().constraint(text->bottomAnchor()),
                          text->leadingAnchor().constraint(root->leadingAnchor()),
                          root->trailingAnchor().constraint(text->trailingAnchor())});
    // Another kind of owner still gets the view, only without an outlet to fill.
    if (auto* editor = dynamic_cast<NFBNoteViewController*>(&owner)) {
        editor->textView = text;
    }
    return root;
}

pf::UIStoryboard::Definition noteStoryboard() {
    pf::UIStoryboard::Definition definition;
    definition.initialScene = kNFBNoteSceneIdentifier;
    // The closure runs for each instantiation, so every editor is a new object.
    definition.scenes[kNFBNoteSceneIdentifier].make = [] {
        return std::make_shared<NFBNoteViewController>(std::string(kNoteSceneViewNib), DORavuZuzodadBundle());
    };
    return definition;
}

}  // namespace

void registerNoteResources() {
    auto bundle = DORavuZuzodadBundle();
    auto registry = pf::ResourceRegistry::shared();
    // The two entries are checked separately: one that is already registered stays as it is, while
    // a missing one is still added.
    if (!registry->has(pf::kNibKind, bundle->name(), kNoteSceneViewNib)) {
        pf::UIViewController::registerNib(bundle->name(), kNoteSceneViewNib, makeNoteView);
    }
    if (!registry->has(pf::kStoryboardKind, bundle->name(), kNFBNoteStoryboardName)) {
        pf::UIStoryboard::registerStoryboard(bundle->name(), kNFBNoteStoryboardName, noteStoryboard());
    }
}

}  // namespace nfb
