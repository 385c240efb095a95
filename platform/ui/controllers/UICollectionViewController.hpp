// A screen whose root view is a collection view. The controller is the collection's data
// source and delegate, including the flow layout's questions (subclasses override what they
// answer; by default there are no items).
//
// The collection view is made when the view loads, screen-sized, with the layout given at
// construction (a new flow layout when none), unless a nib makes the view (a nib's collection
// view without a data source or delegate takes the controller). A controller made by a
// storyboard registers its scene's cell prototypes (factories of type
// UICollectionView::CellFactory) on the collection view. Owns its collection view; main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/controllers/UIViewController.hpp"
#include "platform/ui/lists/UICollectionView.hpp"
#include "platform/ui/lists/UICollectionViewDataSource.hpp"
#include "platform/ui/lists/UICollectionViewDelegateFlowLayout.hpp"

namespace pf {

class UICollectionViewController : public UIViewController,
                                   public UICollectionViewDataSource,
                                   public UICollectionViewDelegateFlowLayout {
public:
    // init(collectionViewLayout:).
    explicit UICollectionViewController(std::shared_ptr<UICollectionViewLayout> layout = nullptr);
    // init(nibName:bundle:): the nib's root view should be a collection view.
    UICollectionViewController(std::optional<std::string> nibName, std::shared_ptr<Bundle> bundle);

    // The root view as a collection view (loads the view); none when a nib made another kind
    // of view.
    std::shared_ptr<UICollectionView> collectionView();
    // Replaces the root view by `collectionView`.
    void setCollectionView(const std::shared_ptr<UICollectionView>& collectionView);
    // The collection view's layout once the view is loaded, else the layout it will get.
    std::shared_ptr<UICollectionViewLayout> collectionViewLayout() const;

    void loadView() override;

    long numberOfItemsInSection(UICollectionView&, long) override { return 0; }
    // A subclass that gives items answers this; reaching the default is a programming error.
    std::shared_ptr<UICollectionViewCell> cellForItemAt(UICollectionView& collectionView,
                                                        const IndexPath& indexPath) override;

private:
    void adopt(const std::shared_ptr<UICollectionView>& collectionView);

    std::shared_ptr<UICollectionViewLayout> m_layout;
};

}  // namespace pf
