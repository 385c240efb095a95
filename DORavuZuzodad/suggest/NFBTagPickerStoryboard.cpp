/*
 * Builds the tag picker's view tree and registers it, together with a one-scene storyboard, under
 * the library's bundle. The storyboard makes the picker with the scene id as its nib name, and
 * that name leads to makePickerView when the view is loaded. The builder stacks the token area
 * above the tag collection, then hands the picker the views and those constraints it changes
 * later. Two heights are kept apart: that of the token field and that of the scroll view showing
 * it.
 */
#include "DORavuZuzodad/suggest/NFBTagPickerStoryboard.hpp"

#include <memory>
#include <string>

#include "DORavuZuzodad/form/DORavuZuzodadResources.hpp"
#include "DORavuZuzodad/suggest/NFBTagPickerViewController.hpp"
#include "DORavuZuzodad/suggest/NFBTagResources.hpp"
#include "platform/runtime/ResourceRegistry.hpp"
#include "platform/ui/controllers/UIStoryboard.hpp"
#include "platform/ui/core/UIScreen.hpp"
#include "platform/ui/lists/UICollectionViewFlowLayout.hpp"

namespace nfb {

namespace {

// Both token area heights start equal, so nothing scrolls until the field reports a greater
// height.
constexpr pf::CGFloat kInitialTokenHeight = 45;

// Builds the tree from the outside in, adding each view to its parent before the constraints that
// join the two, as a constraint needs a common ancestor.
std::shared_ptr<pf::UIView> makePickerView(pf::UIViewController& owner) {
    auto root = pf::UIView::make(pf::UIScreen::main().bounds());
    root->setBackgroundColor(pf::UIColor::white());

    auto scroll = pf::UIView::make<pf::UIScrollView>();
    scroll->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(scroll);
    // Kept in a variable because the picker changes its constant as tokens wrap onto new lines.
    auto scrollHeight = scroll->heightAnchor().constraint(kInitialTokenHeight);
    root->addConstraints({
        scroll->leadingAnchor().constraint(root->leadingAnchor()),
        root->trailingAnchor().constraint(scroll->trailingAnchor()),
        scroll->topAnchor().constraint(owner.topLayoutGuide()->bottomAnchor()),
    });
    scroll->addConstraint(scrollHeight);

    // The content view is as wide as the scroll view, so the token area can scroll only up and
    // down.
    auto content = pf::UIView::make();
    content->setTranslatesAutoresizingMaskIntoConstraints(false);
    scroll->addSubview(content);
    // Held by the scroll view, as activating them would do: they lay out its content area.
    scroll->addConstraints({
        content->leadingAnchor().constraint(scroll->leadingAnchor()),
        content->topAnchor().constraint(scroll->topAnchor()),
        scroll->bottomAnchor().constraint(content->bottomAnchor()),
        content->widthAnchor().constraint(scroll->widthAnchor()),
    });

    auto field = pf::UIView::make<pf::TokenInputView>();
    field->setTranslatesAutoresizingMaskIntoConstraints(false);
    content->addSubview(field);
    auto fieldHeight = field->heightAnchor().constraint(kInitialTokenHeight);
    // With the field fixed to all four sides, its height constraint also decides the content
    // view's height, which the picker later copies into the scroll view's content size.
    content->addConstraints({
        field->leadingAnchor().constraint(content->leadingAnchor()),
        content->trailingAnchor().constraint(field->trailingAnchor()),
        field->topAnchor().constraint(content->topAnchor()),
        content->bottomAnchor().constraint(field->bottomAnchor()),
    });
    field->addConstraint(fieldHeight);

    auto icon = pf::UIView::make<pf::UIImageView>(DORavuZuzodadImage(kNFBTagPickerSearchImageName));
    icon->setTranslatesAutoresizingMaskIntoConstraints(false);
    icon->setContentMode(pf::UIViewContentMode::scaleAspectFit);
    // Added after the field, so the icon is drawn over it, covering 8 to 28 points from the left
    // edge.
    content->addSubview(icon);
    content->addConstraints({
        icon->leadingAnchor().constraint(content->leadingAnchor(), 8),
        icon->topAnchor().constraint(content->topAnchor(), 12),
    });
    icon->addConstraints({icon->widthAnchor().constraint(20), icon->heightAnchor().constraint(20)});

    auto layout = std::make_shared<pf::UICollectionViewFlowLayout>();
    layout->minimumInteritemSpacing = 8;
    layout->minimumLineSpacing = 8;
    layout->sectionInset = {12, 12, 12, 12};
    auto collection = pf::UIView::make<NKCollectionView>(pf::Rect::zero(), layout);
    collection->setBackgroundColor(pf::UIColor::white());
    collection->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The cell and header prototypes must be registered before the collection asks the picker for
    // its first cell.
    registerTagPrototypes(*collection);
    root->addSubview(collection);
    // Measured from the collection's bottom up to the root's, so a positive constant lifts the
    // collection: 300 leaves 300 points free below it for the keyboard.
    auto bottom = root->bottomAnchor().constraint(collection->bottomAnchor());
    root->addConstraints({
        collection->leadingAnchor().constraint(root->leadingAnchor()),
        root->trailingAnchor().constraint(collection->trailingAnchor()),
        collection->topAnchor().constraint(scroll->bottomAnchor()),
        bottom,
    });
    // Coming out of the file: the collection installs its centring layout.
    collection->awakeFromNib();

    // An owner of another class still gets the whole view tree, but no outlet, data source or
    // delegate is connected.
    if (auto* picker = dynamic_cast<NFBTagPickerViewController*>(&owner)) {
        // This needs a picker already held by a shared pointer, which the scene's make_shared
        // provides; the view must therefore not be loaded from the picker's constructor.
        auto self = std::static_pointer_cast<NFBTagPickerViewController>(picker->shared_from_this());
        collection->setDataSource(self);
        collection->setDelegate(self);
        picker->tokenInputView = field;
        picker->collectionView = collection;
        picker->tokenInputViewHeightConstraint = fieldHeight;
        picker->scrollViewHeightConstraint = scrollHeight;
        picker->tokenScrollView = scroll;
        picker->tokenScrollViewContentView = content;
        picker->searchIconImageView = icon;
        picker->collectionViewBottomConstraint = bottom;
    }
    return root;
}

pf::UIStoryboard::Definition tagPickerStoryboard() {
    pf::UIStoryboard::Definition definition;
    definition.scenes[kNFBTagPickerSceneId] = {[] {
                                                   return std::make_shared<NFBTagPickerViewController>(
                                                       std::string(kNFBTagPickerSceneId),
                                                       DORavuZuzodadBundle());
                                               },
                                               {},
                                               {}};
    definition.initialScene = kNFBTagPickerSceneId;
    return definition;
}

}  // namespace

void registerTagPickerStoryboard() {
    auto bundle = DORavuZuzodadBundle();
    auto registry = pf::ResourceRegistry::shared();
    // The two entries are checked separately, so one that is already there is kept while the other
    // is added.
    if (!registry->has(pf::kNibKind, bundle->name(), kNFBTagPickerSceneId)) {
        pf::UIViewController::registerNib(bundle->name(), kNFBTagPickerSceneId, makePickerView);
    }
    if (!registry->has(pf::kStoryboardKind, bundle->name(), NFBTagPickerViewController::kStoryboardName)) {
        pf::UIStoryboard::registerStoryboard(bundle->name(), NFBTagPickerViewController::kStoryboardName,
                                             tagPickerStoryboard());
    }
}

}  // namespace nfb
