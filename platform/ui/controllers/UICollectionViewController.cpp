/*
 * Gives a controller a collection view as its root view and wires the two together. Whether the
 * view comes from loadView, a nib or setCollectionView, it passes through adopt, which fills in a
 * missing data source and delegate and registers the storyboard's cell prototypes. The layout kept
 * here serves only until a collection view is loaded; from then on the view's own layout counts.
 */
#include "platform/ui/controllers/UICollectionViewController.hpp"

#include <any>

#include "platform/runtime/Error.hpp"
#include "platform/ui/controllers/UIStoryboard.hpp"
#include "platform/ui/core/UIScreen.hpp"
#include "platform/ui/lists/UICollectionViewFlowLayout.hpp"

namespace pf {

UICollectionViewController::UICollectionViewController(std::shared_ptr<UICollectionViewLayout> layout)
    : m_layout(layout ? std::move(layout) : std::make_shared<UICollectionViewFlowLayout>()) {}

UICollectionViewController::UICollectionViewController(std::optional<std::string> nibName,
                                                       std::shared_ptr<Bundle> bundle)
    : UIViewController(std::move(nibName), std::move(bundle)),
      m_layout(std::make_shared<UICollectionViewFlowLayout>()) {}

std::shared_ptr<UICollectionView> UICollectionViewController::collectionView() {
    return std::dynamic_pointer_cast<UICollectionView>(view());
}

void UICollectionViewController::setCollectionView(const std::shared_ptr<UICollectionView>& collectionView) {
    precondition(collectionView != nullptr, "setCollectionView with no collection view");
    setView(collectionView);
    adopt(collectionView);
}

// Asks viewIfLoaded, so reading the layout does not load the view.
std::shared_ptr<UICollectionViewLayout> UICollectionViewController::collectionViewLayout() const {
    if (auto collection = std::dynamic_pointer_cast<UICollectionView>(viewIfLoaded())) {
        return collection->collectionViewLayout();
    }
    return m_layout;
}

void UICollectionViewController::loadView() {
    if (nibName()) {
        UIViewController::loadView();
        // A nib root of another kind is left as it is, and collectionView() then returns null.
        if (auto collection = std::dynamic_pointer_cast<UICollectionView>(viewIfLoaded())) {
            adopt(collection);
        }
        return;
    }
    auto collection = std::make_shared<UICollectionView>(UIScreen::main().bounds(), m_layout);
    collection->setAutoresizingMask(UIViewAutoresizing::flexibleWidth | UIViewAutoresizing::flexibleHeight);
    setView(collection);
    adopt(collection);
}

// Needs the controller to be owned by a shared_ptr already, so it cannot run from a constructor. A
// data source or delegate set earlier is kept.
void UICollectionViewController::adopt(const std::shared_ptr<UICollectionView>& collection) {
    auto self = std::static_pointer_cast<UICollectionViewController>(shared_from_this());
    if (!collection->dataSource()) {
        collection->setDataSource(std::static_pointer_cast<UICollectionViewDataSource>(self));
    }
    if (!collection->delegate()) {
        collection->setDelegate(std::static_pointer_cast<UICollectionViewDelegate>(self));
    }
    for (const auto& prototype : storyboardPrototypes()) {
        // The pointer form of any_cast gives null for a factory of another type, so such a
        // prototype is skipped instead of throwing.
        if (const auto* factory = std::any_cast<UICollectionView::CellFactory>(&prototype.factory)) {
            collection->registerCell(prototype.reuseIdentifier, *factory);
        }
    }
}

std::shared_ptr<UICollectionViewCell> UICollectionViewController::cellForItemAt(UICollectionView&,
                                                                                const IndexPath&) {
    // Not reached with the default count of 0 items; the message names the class that has to
    // override this.
    fatal(className() + " gives items but does not override cellForItemAt");
}

}  // namespace pf
