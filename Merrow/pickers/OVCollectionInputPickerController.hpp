// The collection that the drawer choice picker embeds when every choice is web content: one
// item per choice matching the drawer's search text, shown as a picture when the choice's
// title is the address of an image or a GIF, else as its title and subtitle (the match in
// black) with the choice's own image. A tap answers at once with that one choice.
//
// Made only through controller(), from the scene "CollectionInputPickerController" of the
// storyboard "InputPicker" (a horizontal collection with the prototype cell "Cell"). The
// drawer hands it its empty-state label, which it only references. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Merrow/content/OVSimpleObject.hpp"
#include "Merrow/pickers/OVBasicInputEmmbeddedController.hpp"
#include "platform/ui/controllers/UICollectionViewController.hpp"
#include "platform/ui/controls/UILabel.hpp"

class OVCollectionInputPickerController : public pf::UICollectionViewController,
                                          public OVBasicInputEmmbeddedController {
public:
    using Items = std::vector<std::shared_ptr<OVSimpleObject>>;

    static constexpr const char* kSceneId = "CollectionInputPickerController";
    static constexpr const char* kCellId = "Cell";

    OVCollectionInputPickerController(std::optional<std::string> nibName, std::shared_ptr<pf::Bundle> bundle)
        : pf::UICollectionViewController(std::move(nibName), std::move(bundle)) {}

    std::optional<std::string> currentSearch;
    std::optional<Items> orignialContent;
    Items content;
    std::shared_ptr<pf::UILabel> emptyViewLabel;
    std::optional<OVInputSendClosure> sendClosure;

    static std::shared_ptr<OVCollectionInputPickerController> controller(Items content);

    // Filters the choices by the search, fills or hides the empty-state label, reloads.
    virtual void updateUI();

    // --- OVBasicInputEmmbeddedController ---
    // A tap answers once: the taps after it are dropped.
    void setSendClosure(OVInputSendClosure closure) override {
        sendClosure = ov::answeringOnce(std::move(closure));
    }
    void setCurrentSearch(std::optional<std::string> text) override;
    std::shared_ptr<pf::UIScrollView> scrollView() override;
    pf::CGFloat maxHeight() override { return 150; }
    // Leaves the collection where it is.
    void pulleyReturnToPartialPosition() override {}
    bool supportScrolling(OVDrawerPosition) override { return true; }

    void viewDidLoad() override;
    long numberOfItemsInSection(pf::UICollectionView&, long) override {
        return static_cast<long>(content.size());
    }
    std::shared_ptr<pf::UICollectionViewCell> cellForItemAt(pf::UICollectionView& collectionView,
                                                            const pf::IndexPath& indexPath) override;
    void didSelectItemAt(pf::UICollectionView& collectionView, const pf::IndexPath& indexPath) override;
};
