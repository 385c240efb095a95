// The tag picker screen: the user chooses several tags out of `content`. The top holds a token
// field inside a scroll view: each chosen tag shows there as the token "#" + title, and the
// field's typed text is the search. Below, a collection shows the tags not chosen yet that
// match the typed text (one section without header), and, when `createTagPressed` is set and
// no tag has exactly the typed title, a last section titled "Create a tag" that offers the
// typed text as a new tag. Tapping a tag adds its token; deleting a token gives the tag back.
//
// The result, `selectedContent` in the order its tokens were added, goes to `dismissBlock`
// when the screen is popped (while `showDoneCancelButton` is false) or on Done; Cancel hands
// back the selection the screen was opened with. The picker never dismisses itself.
//
// The screen comes from the storyboard "NFBTagPicker" of the form builder's bundle (the
// initial scene), which connects the outlets; `content` must be set before the view loads.
// The selection changes only through the token field's callbacks, so a subclass that replaces
// `initTokenInputView` must keep the picker as the field's delegate. The collection follows
// the keyboard through an accessory view on the token field's text field, which holds the
// picker weakly. The picker owns its outlets and its sections. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DORavuZuzodad/values/NFBSimpleObject.hpp"
#include "NKExtensions/widgets/NKCollectionView.hpp"
#include "platform/components/TokenInputView.hpp"
#include "platform/ui/controllers/UIViewController.hpp"
#include "platform/ui/controls/UIImageView.hpp"
#include "platform/ui/core/UIScrollView.hpp"
#include "platform/ui/lists/UICollectionViewDataSource.hpp"
#include "platform/ui/lists/UICollectionViewDelegateFlowLayout.hpp"

class NFBTagPickerViewController : public pf::UIViewController,
                                   public pf::UICollectionViewDataSource,
                                   public pf::UICollectionViewDelegateFlowLayout,
                                   public pf::TokenInputViewDelegate {
public:
    using Tags = std::vector<std::shared_ptr<NFBSimpleObject>>;
    using DismissBlock = std::function<void(const Tags&)>;
    using CreateTagBlock = std::function<std::shared_ptr<NFBSimpleObject>(const std::string&)>;

    // The storyboard and its initial scene.
    static constexpr const char* kStoryboardName = "NFBTagPicker";

    // init(nibName:bundle:).
    explicit NFBTagPickerViewController(std::optional<std::string> nibName = std::nullopt,
                                        std::shared_ptr<pf::Bundle> bundle = nullptr);
    ~NFBTagPickerViewController() override;

    // --- outlets ---
    std::shared_ptr<pf::TokenInputView> tokenInputView;
    std::shared_ptr<NKCollectionView> collectionView;
    std::shared_ptr<pf::NSLayoutConstraint> tokenInputViewHeightConstraint;
    std::shared_ptr<pf::NSLayoutConstraint> scrollViewHeightConstraint;
    std::shared_ptr<pf::UIScrollView> tokenScrollView;
    std::shared_ptr<pf::UIView> tokenScrollViewContentView;
    std::shared_ptr<pf::UIImageView> searchIconImageView;
    std::shared_ptr<pf::NSLayoutConstraint> collectionViewBottomConstraint;

    DismissBlock dismissBlock;
    // Makes a tag from the typed text; while empty, creation is never offered.
    CreateTagBlock createTagPressed;
    // Every selectable tag; grows by one with each tag created.
    std::optional<Tags> content;
    // The chosen tags, in the order their tokens were added.
    Tags selectedContent;
    bool showDoneCancelButton = false;
    // While false, token-field callbacks do not rebuild the sections.
    bool canTokenViewUpdateModel = true;
    // The selection the screen was opened with; Cancel hands it back.
    Tags preSelectedContent;
    std::optional<std::string> placeHolder;
    // While true, text changes do not rebuild the sections.
    bool isModyfingContent = false;
    bool orderTagByAlphabeticalOrder = true;

    // The storyboard's initial controller, with the selection (none: empty), content, title,
    // placeholder and dismiss block set. Another class of initial controller is fatal.
    static std::shared_ptr<NFBTagPickerViewController> controller(
        const std::optional<Tags>& selectedObject, const Tags& content, const std::string& title,
        const std::optional<std::string>& placeHolder, DismissBlock dismissBlock);
    // The same screen as root of a navigation controller without back-button titles. `Class`
    // names the factory used, so a subclass's picker is made by its own factory.
    template <class Class = NFBTagPickerViewController>
    static std::shared_ptr<pf::UIViewController> navController(const std::optional<Tags>& selectedObject,
                                                               const Tags& content, const std::string& title,
                                                               const std::optional<std::string>& placeHolder,
                                                               DismissBlock dismissBlock) {
        return wrapInNavigationController(
            Class::controller(selectedObject, content, title, placeHolder, std::move(dismissBlock)));
    }

    virtual void cancelButtonPressed();
    virtual void doneButtonPressed();
    virtual void scrollTokenScrollViewToBottom();
    virtual bool canAdjustScroll();
    virtual void preLoadNKTagsInTokenInputViewIfNeeded();
    virtual void initTokenInputView();
    virtual void initKeyboardFrameTracker();
    virtual bool isSearching();
    virtual void buildModel();
    virtual void refreshData();
    virtual std::shared_ptr<NFBSimpleObject> objectAt(const pf::IndexPath& indexPath);
    long numberOfSections(pf::UICollectionView& collectionView) override;
    long numberOfItemsInSection(pf::UICollectionView& collectionView, long section) override;
    virtual bool canCreateTag();
    std::shared_ptr<pf::UICollectionReusableView> viewForSupplementaryElementOfKind(
        pf::UICollectionView& collectionView, const std::string& kind,
        const pf::IndexPath& indexPath) override;
    std::shared_ptr<pf::UICollectionViewCell> cellForItemAt(pf::UICollectionView& collectionView,
                                                            const pf::IndexPath& indexPath) override;
    void didSelectItemAt(pf::UICollectionView& collectionView, const pf::IndexPath& indexPath) override;

    std::optional<pf::Size> referenceSizeForHeaderInSection(pf::UICollectionView& collectionView,
                                                            pf::UICollectionViewLayout& layout,
                                                            long section) override;

    // --- token field ---
    void tokenInputViewDidChangeText(pf::TokenInputView& view,
                                     const std::optional<std::string>& text) override;
    void tokenInputViewDidAddToken(pf::TokenInputView& view,
                                   const std::shared_ptr<pf::Token>& token) override;
    void tokenInputViewDidRemoveToken(pf::TokenInputView& view,
                                      const std::shared_ptr<pf::Token>& token) override;
    void tokenInputViewDidChangeHeightTo(pf::TokenInputView& view, pf::CGFloat height) override;

    // The sections on screen, as (title, create section, tags), for tests and subclasses.
    struct SectionInfo {
        std::optional<std::string> title;
        bool createSection = false;
        Tags content;
    };
    std::vector<SectionInfo> sections() const;

    pf::UIStatusBarStyle preferredStatusBarStyle() const override { return pf::UIStatusBarStyle::default_; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void viewDidLayoutSubviews() override;

protected:
    static std::shared_ptr<pf::Token> createToken(const std::shared_ptr<NFBSimpleObject>& tag);
    pf::CGFloat maxContentOffsetY() const;

private:
    struct Section;

    static std::shared_ptr<pf::UIViewController> wrapInNavigationController(
        const std::shared_ptr<NFBTagPickerViewController>& picker);
    std::shared_ptr<NFBTagPickerViewController> self();
    pf::TokenInputView& requireTokenInputView() const;
    NKCollectionView& requireCollectionView() const;
    Tags& requireContent();

    std::vector<std::shared_ptr<Section>> m_dataModel;
};
