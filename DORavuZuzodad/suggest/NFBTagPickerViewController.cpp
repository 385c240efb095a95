/*
 * Lets the user choose tags, as tokens in a text field, from a collection filtered by the typed
 * text. Tapping a tag only adds a token; the token field's callbacks then update selectedContent,
 * which is the single record of the choice. buildModel derives the sections from content,
 * selectedContent and the typed text, and the collection's data source methods read nothing but
 * those sections. The result leaves through dismissBlock, from the buttons or when the screen is
 * popped. Content and options must be set before the view loads, because viewDidLoad reads them.
 */
#include "DORavuZuzodad/suggest/NFBTagPickerViewController.hpp"

#include <algorithm>

#include "DORavuZuzodad/form/DORavuZuzodadResources.hpp"
#include "DORavuZuzodad/suggest/NFBTagCell.hpp"
#include "DORavuZuzodad/suggest/NFBTagPickerSectionHeaderView.hpp"
#include "DORavuZuzodad/suggest/NFBTagPickerStoryboard.hpp"
#include "DORavuZuzodad/suggest/NFBTagResources.hpp"
#include "NKExtensions/core/NKUIDefaultAppearanceManager.hpp"
#include "NKExtensions/core/StringHelpers.hpp"
#include "NKExtensions/screens/UIViewControllerNavBarHelpers.hpp"
#include "NKExtensions/ui/UIStoryboardHelpers.hpp"
#include "NKExtensions/widgets/NKNoBackButtonTitleNavigationController.hpp"
#include "platform/components/KeyboardFrameTrackingView.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/runtime/PlatformInfo.hpp"
#include "platform/runtime/Trace.hpp"
#include "platform/ui/controllers/UIBarButtonItem.hpp"
#include "platform/ui/controllers/UINavigationItem.hpp"
#include "platform/ui/core/UIWindow.hpp"
#include "platform/ui/lists/ListTypes.hpp"
#include "platform/ui/lists/UICollectionViewFlowLayout.hpp"
#include "platform/values/Text.hpp"
#include "platform/values/TextSearch.hpp"

// One section of the collection. Only the section that offers a new tag has a title, and
// createSection decides what a tap in it does.
struct NFBTagPickerViewController::Section {
    std::optional<Tags> content;
    std::optional<std::string> title;
    bool createSection = false;
};

namespace {

// The search form of a text: lower-cased, then without diacritics.
std::string searchString(std::string_view text) {
    return pf::text::foldedForSearch(pf::text::lowercased(text));
}

// A null tag or one without a title yields an empty string, so searching, sorting and token making
// need no null checks.
std::string titleOf(const std::shared_ptr<NFBSimpleObject>& tag) {
    return tag && tag->title ? *tag->title : std::string();
}

}  // namespace

NFBTagPickerViewController::NFBTagPickerViewController(std::optional<std::string> nibName,
                                                       std::shared_ptr<pf::Bundle> bundle)
    : pf::UIViewController(std::move(nibName), std::move(bundle)) {}

NFBTagPickerViewController::~NFBTagPickerViewController() {
    pf::trace(className() + " deallocated.");
}

std::shared_ptr<NFBTagPickerViewController> NFBTagPickerViewController::controller(
    const std::optional<Tags>& selectedObject, const Tags& content, const std::string& title,
    const std::optional<std::string>& placeHolder, DismissBlock dismissBlock) {
    // The storyboard must be registered before the lookup below, which finds it by name.
    nfb::registerTagPickerStoryboard();
    auto picker = std::dynamic_pointer_cast<NFBTagPickerViewController>(
        nk::controller(kStoryboardName, std::nullopt, DORavuZuzodadBundle()));
    if (!picker) {
        pf::fatal("the storyboard \"NFBTagPicker\" does not start with a tag picker");
    }
    // Both lists start equal. The first stays as it is for cancel to hand back; the second follows
    // the tokens.
    picker->preSelectedContent = selectedObject.value_or(Tags{});
    picker->selectedContent = selectedObject.value_or(Tags{});
    picker->placeHolder = placeHolder;
    // Needed before the view loads: viewDidLoad builds the sections and stops fatally when content
    // is not set.
    picker->content = content;
    picker->setTitle(title);
    picker->dismissBlock = std::move(dismissBlock);
    return picker;
}

std::shared_ptr<pf::UIViewController> NFBTagPickerViewController::wrapInNavigationController(
    const std::shared_ptr<NFBTagPickerViewController>& picker) {
    return std::make_shared<NKNoBackButtonTitleNavigationController>(picker);
}

std::shared_ptr<NFBTagPickerViewController> NFBTagPickerViewController::self() {
    return std::static_pointer_cast<NFBTagPickerViewController>(shared_from_this());
}

// Stops with a message naming the outlet, so callers can use the reference without a check. The
// two methods below do the same for the collection and the content.
pf::TokenInputView& NFBTagPickerViewController::requireTokenInputView() const {
    if (!tokenInputView) {
        pf::fatal("NFBTagPickerViewController: tokenInputView is not connected");
    }
    return *tokenInputView;
}

NKCollectionView& NFBTagPickerViewController::requireCollectionView() const {
    if (!collectionView) {
        pf::fatal("NFBTagPickerViewController: collectionView is not connected");
    }
    return *collectionView;
}

NFBTagPickerViewController::Tags& NFBTagPickerViewController::requireContent() {
    if (!content) {
        pf::fatal("NFBTagPickerViewController: content is not set");
    }
    return *content;
}

// --- results ---

void NFBTagPickerViewController::cancelButtonPressed() {
    // Hands back the selection the picker was opened with, whatever was changed since. Neither
    // button closes the screen here; that is left to the block.
    if (dismissBlock) {
        dismissBlock(preSelectedContent);
    }
}

void NFBTagPickerViewController::doneButtonPressed() {
    if (dismissBlock) {
        dismissBlock(selectedContent);
    }
}

// --- token area scrolling ---

bool NFBTagPickerViewController::canAdjustScroll() {
    if (!scrollViewHeightConstraint || !tokenInputViewHeightConstraint) {
        pf::fatal("NFBTagPickerViewController: the token area's height constraints are not connected");
    }
    // True only while the field is taller than the area showing it. A field of 250 points in an
    // area of 200 can scroll; one of 120 in an area of 120 can't.
    return scrollViewHeightConstraint->constant() < tokenInputViewHeightConstraint->constant();
}

void NFBTagPickerViewController::scrollTokenScrollViewToBottom() {
    if (!canAdjustScroll()) {
        return;
    }
    if (!tokenScrollView) {
        pf::fatal("NFBTagPickerViewController: tokenScrollView is not connected");
    }
    // Aims at a single point on the last row of the content: with a content height of 250 the
    // rectangle starts at 249, which brings the bottom line into view.
    tokenScrollView->scrollRectToVisible({0, tokenScrollView->contentSize().height - 1, 1, 1}, true);
}

pf::CGFloat NFBTagPickerViewController::maxContentOffsetY() const {
    // Content of 250 points in bounds of 200 gives 50. The result is negative when the content is
    // shorter than the bounds, and the scroll view must be connected.
    return tokenScrollView->contentSize().height - tokenScrollView->bounds().size.height;
}

// --- set-up ---

void NFBTagPickerViewController::viewDidLoad() {
    pf::UIViewController::viewDidLoad();
    // Large titles exist only from iOS 11 on.
    if (pf::PlatformInfo::current().osMajor >= 11) {
        navigationItem()->largeTitleDisplayMode = pf::UILargeTitleDisplayMode::never;
    }
    requireCollectionView().adjustHeight = false;
    if (!searchIconImageView) {
        pf::fatal("NFBTagPickerViewController: searchIconImageView is not connected");
    }
    searchIconImageView->setTintColor(pf::UIColor::darkGray());
    // The buttons are decided once, here. A later change of the flag adds or removes none, yet
    // viewWillDisappear still reads it.
    if (showDoneCancelButton) {
        auto item = nk::nkNavigationItem(*this);
        using Self = NFBTagPickerViewController;
        item->setLeftBarButtonItem(std::make_shared<pf::UIBarButtonItem>(
            pf::UIBarButtonSystemItem::cancel, self(), PF_SELECTOR(Self, cancelButtonPressed)));
        item->setRightBarButtonItem(std::make_shared<pf::UIBarButtonItem>(
            pf::UIBarButtonSystemItem::done, self(), PF_SELECTOR(Self, doneButtonPressed)));
    }
    // The order matters. The field is prepared first because buildModel reads its text and the
    // preloading needs its delegate. The model is built while selectedContent is still complete,
    // so the chosen tags are already hidden when the preloading empties and refills that list
    // without a rebuild.
    initTokenInputView();
    initKeyboardFrameTracker();
    buildModel();
    preLoadNKTagsInTokenInputViewIfNeeded();
    if (auto flow = requireCollectionView().flowLayout()) {
        flow->sectionHeadersPinToVisibleBounds = false;
    }
}

void NFBTagPickerViewController::initTokenInputView() {
    auto& field = requireTokenInputView();
    field.setFieldName("    ");
    field.setPlaceholderText(placeHolder);
    field.setDrawBottomBorder(true);
    // Must be set before any token is added, as selectedContent is filled only through the
    // delegate's callbacks.
    field.setDelegate(self());
    field.setTintColor(nk::main());
}

void NFBTagPickerViewController::initKeyboardFrameTracker() {
    auto tracker = pf::KeyboardFrameTrackingView::create({0, 0, view()->frame().size.width, 44});
    auto textField = requireTokenInputView().textField();
    // Without an inner text field there is nothing to carry the tracker, and the collection's
    // bottom spacing stays as it was.
    if (!textField) {
        return;
    }
    textField->setInputAccessoryView(tracker);
    // The picker holds the token field, whose text field carries the tracker, so a strong capture
    // here could close a cycle and keep the picker alive.
    tracker->keyboardFrameChanged = [weak = std::weak_ptr<NFBTagPickerViewController>(self())](
                                        bool, const pf::Rect& keyboardFrame) {
        auto picker = weak.lock();
        if (!picker) {
            return;
        }
        auto root = picker->viewIfLoaded();
        auto window = root ? root->window() : nullptr;
        // Without a window there is no height to measure the keyboard against.
        if (!window) {
            return;
        }
        if (!picker->collectionViewBottomConstraint) {
            pf::fatal("NFBTagPickerViewController: collectionViewBottomConstraint is not connected");
        }
        // The space covered by the keyboard, counted from the window's bottom: a window 800 high
        // with the keyboard's top at 500 gives 300. A keyboard at or below the bottom edge gives
        // 0, never a negative spacing.
        picker->collectionViewBottomConstraint->setConstant(
            std::max<pf::CGFloat>(0, window->frame().size.height - keyboardFrame.minY()));
        root->layoutIfNeeded();
    };
}

void NFBTagPickerViewController::preLoadNKTagsInTokenInputViewIfNeeded() {
    if (selectedContent.empty()) {
        return;
    }
    // Adding tokens can trigger the text callback; the flag keeps it from rebuilding the sections
    // while selectedContent is only partly refilled.
    canTokenViewUpdateModel = false;
    // Each added token comes back through tokenInputViewDidAddToken, which appends its tag.
    // Without the copy and the clearing, two preselected tags would end up as four entries.
    const Tags chosen = selectedContent;
    selectedContent.clear();
    for (const auto& tag : chosen) {
        requireTokenInputView().addToken(createToken(tag));
    }
    canTokenViewUpdateModel = true;
}

std::shared_ptr<pf::Token> NFBTagPickerViewController::createToken(
    const std::shared_ptr<NFBSimpleObject>& tag) {
    // The hash sign belongs to the token's text only: a tag titled "news" shows as "#news". The
    // tag itself travels as the context, from which the callbacks recover it.
    return std::make_shared<pf::Token>("#" + titleOf(tag), tag);
}

// --- sections ---

bool NFBTagPickerViewController::isSearching() {
    auto typed = requireTokenInputView().text();
    return typed && !typed->empty();
}

// Rebuilds the sections from scratch: first the tags still on offer, then the offer to create one.
// A part with nothing to show makes no section, so the create section can be at index 0 or 1, and
// code must check createSection instead of the index.
void NFBTagPickerViewController::buildModel() {
    m_dataModel.clear();
    std::vector<std::string> chosenTitles;
    for (const auto& tag : selectedContent) {
        if (tag && tag->title) {
            chosenTitles.push_back(*tag->title);
        }
    }
    // Compares titles, not objects, so choosing one tag hides every other tag with the same title.
    auto notChosen = [&](const std::shared_ptr<NFBSimpleObject>& tag) {
        return std::find(chosenTitles.begin(), chosenTitles.end(), titleOf(tag)) == chosenTitles.end();
    };
    const auto typed = requireTokenInputView().text();
    Tags candidates;
    if (typed && !typed->empty()) {
        // Both sides are folded the same way, so typing "CAFE" finds "Café": each becomes "cafe".
        const std::string search = searchString(*typed);
        for (const auto& tag : requireContent()) {
            if (nk::nkContains(searchString(titleOf(tag)), search) && notChosen(tag)) {
                candidates.push_back(tag);
            }
        }
    } else {
        for (const auto& tag : requireContent()) {
            if (notChosen(tag)) {
                candidates.push_back(tag);
            }
        }
    }
    if (!candidates.empty()) {
        // Sorts by the raw titles, character code by character code, so "Zoo" comes before
        // "apple". Equal titles keep their order from content.
        if (orderTagByAlphabeticalOrder) {
            std::stable_sort(candidates.begin(), candidates.end(),
                             [](const auto& a, const auto& b) { return titleOf(a) < titleOf(b); });
        }
        auto section = std::make_shared<Section>();
        section->content = std::move(candidates);
        m_dataModel.push_back(section);
    }
    if (canCreateTag()) {
        auto section = std::make_shared<Section>();
        section->createSection = true;
        section->title = DORavuZuzodadLocalizedString("nfb.tagPicker.createTagSectionTitle");
        const std::string text = requireTokenInputView().text().value_or("");
        // A stand-by tag that only carries the typed text to the cell and the tap. It isn't put
        // into content; the creation closure makes the tag that is.
        section->content = Tags{std::make_shared<NFBSimpleObject>(text, text)};
        m_dataModel.push_back(section);
    }
}

// Offers creation only when the host can create tags, something is typed, and no tag in content,
// chosen or not, has that title.
bool NFBTagPickerViewController::canCreateTag() {
    if (!createTagPressed) {
        return false;
    }
    const auto typed = requireTokenInputView().text();
    if (!typed || typed->empty()) {
        return false;
    }
    const auto& tags = requireContent();
    // This comparison is exact, unlike the search: with "Sport" in content, typing "sport" lists
    // that tag and still offers to create a new one.
    return std::none_of(tags.begin(), tags.end(),
                        [&](const auto& tag) { return tag && tag->title == *typed; });
}

void NFBTagPickerViewController::refreshData() {
    // The model comes first, because the reload asks the data source methods for counts and cells,
    // and they read it directly.
    buildModel();
    auto& collection = requireCollectionView();
    collection.reloadData();
    collection.collectionViewLayout()->invalidateLayout();
}

std::vector<NFBTagPickerViewController::SectionInfo> NFBTagPickerViewController::sections() const {
    std::vector<SectionInfo> result;
    for (const auto& section : m_dataModel) {
        result.push_back({section->title, section->createSection, section->content.value_or(Tags{})});
    }
    return result;
}

std::shared_ptr<NFBSimpleObject> NFBTagPickerViewController::objectAt(const pf::IndexPath& indexPath) {
    // A path outside the current model throws instead of reading past the end, so it must come
    // from the sections as last built.
    return m_dataModel.at(static_cast<std::size_t>(indexPath.section))
        ->content.value()
        .at(static_cast<std::size_t>(indexPath.row));
}

// --- collection ---

long NFBTagPickerViewController::numberOfSections(pf::UICollectionView&) {
    return static_cast<long>(m_dataModel.size());
}

long NFBTagPickerViewController::numberOfItemsInSection(pf::UICollectionView&, long section) {
    const auto& content = m_dataModel.at(static_cast<std::size_t>(section))->content;
    return content ? static_cast<long>(content->size()) : 0;
}

std::shared_ptr<pf::UICollectionReusableView> NFBTagPickerViewController::viewForSupplementaryElementOfKind(
    pf::UICollectionView& collection, const std::string& kind, const pf::IndexPath& indexPath) {
    auto header =
        std::dynamic_pointer_cast<NFBTagPickerSectionHeaderView>(collection.dequeueReusableSupplementaryView(
            kind, nfb::kNFBTagPickerHeaderReuseIdentifier, indexPath));
    if (!header) {
        pf::fatal("NFBTagPickerViewController: the header \"header\" is not a tag section header");
    }
    if (header->titleLabel) {
        // Set even when the section has no title, so a reused header loses its old text.
        header->titleLabel->setText(m_dataModel.at(static_cast<std::size_t>(indexPath.section))->title);
    }
    return header;
}

std::shared_ptr<pf::UICollectionViewCell> NFBTagPickerViewController::cellForItemAt(
    pf::UICollectionView& collection, const pf::IndexPath& indexPath) {
    auto cell = collection.dequeueReusableCell<NFBTagCell>(nfb::kNFBTagCellReuseIdentifier, indexPath);
    cell->setup(objectAt(indexPath)->title);
    // Lays the cell out at once, so its subviews already fit the new title when the collection
    // receives it.
    cell->setNeedsLayout();
    cell->layoutIfNeeded();
    return cell;
}

std::optional<pf::Size> NFBTagPickerViewController::referenceSizeForHeaderInSection(
    pf::UICollectionView&, pf::UICollectionViewLayout&, long section) {
    // The range is checked before the unchecked index. A section without a title gets an empty
    // size and so no visible header; a titled one in a view 375 wide gets 335 by 40.
    if (section < 0 || section >= static_cast<long>(m_dataModel.size()) ||
        !m_dataModel[static_cast<std::size_t>(section)]->title) {
        return pf::Size{0, 0};
    }
    return pf::Size{view()->frame().size.width - 40, 40};
}

void NFBTagPickerViewController::didSelectItemAt(pf::UICollectionView& collection,
                                                 const pf::IndexPath& indexPath) {
    // The creation closure is the host's code and may release the picker, so this reference keeps
    // it alive until the method ends.
    auto keep = self();
    collection.deselectItem(indexPath, false);
    auto tag = objectAt(indexPath);
    // The tag and the flag are both read before a token is added: adding one may rebuild the
    // model, after which the path could mean another row or none.
    const bool create = m_dataModel.at(static_cast<std::size_t>(indexPath.section))->createSection;
    if (!create) {
        // selectedContent isn't touched here; the token field reports the new token and the
        // callback records its tag.
        requireTokenInputView().addToken(createToken(tag));
        return;
    }
    // The closure may have been cleared since this row was built.
    if (!createTagPressed) {
        return;
    }
    // The token carries the tag the creation closure made, so that the caller gets back its
    // own object.
    auto created = createTagPressed(titleOf(tag));
    pf::precondition(created != nullptr, "NFBTagPickerViewController: createTagPressed made no tag");
    // Goes into content before its token is added, so a rebuild caused by the token already knows
    // the tag, and removing the token later puts it back on offer.
    requireContent().push_back(created);
    // The token shows the typed text even if the closure gave its tag another title: typing "news"
    // shows "#news" although the tag may be "News".
    requireTokenInputView().addToken(std::make_shared<pf::Token>("#" + titleOf(tag), created));
}

// --- token field ---

void NFBTagPickerViewController::tokenInputViewDidChangeText(pf::TokenInputView&,
                                                             const std::optional<std::string>& text) {
    // Either flag alone can hold back the rebuild.
    if (!isModyfingContent && canTokenViewUpdateModel) {
        refreshData();
    }
    // Keeps the line being typed in view; clearing the text leaves the scroll position alone.
    if (text && !text->empty()) {
        scrollTokenScrollViewToBottom();
    }
}

void NFBTagPickerViewController::tokenInputViewDidAddToken(pf::TokenInputView&,
                                                           const std::shared_ptr<pf::Token>& token) {
    // A token whose context is not a tag leaves the selection as it is. No rebuild happens here,
    // so the chosen tag leaves the collection at the next refreshData.
    if (auto tag = std::dynamic_pointer_cast<NFBSimpleObject>(token->context)) {
        selectedContent.push_back(tag);
    }
}

void NFBTagPickerViewController::tokenInputViewDidRemoveToken(pf::TokenInputView&,
                                                              const std::shared_ptr<pf::Token>& token) {
    if (auto tag = std::dynamic_pointer_cast<NFBSimpleObject>(token->context)) {
        // Looks for the same object, not the same title, and removes one entry at most, so another
        // tag with an equal title stays selected.
        auto it = std::find(selectedContent.begin(), selectedContent.end(), tag);
        if (it != selectedContent.end()) {
            selectedContent.erase(it);
        }
    }
    // The rebuild puts the removed tag back on offer, provided it matches the text still typed.
    if (canTokenViewUpdateModel) {
        refreshData();
    }
}

void NFBTagPickerViewController::tokenInputViewDidChangeHeightTo(pf::TokenInputView&, pf::CGFloat height) {
    if (!tokenInputViewHeightConstraint || !scrollViewHeightConstraint) {
        pf::fatal("NFBTagPickerViewController: the token area's height constraints are not connected");
    }
    tokenInputViewHeightConstraint->setConstant(height);
    // The field gets its full height, but the visible area stops at a third of the view. In a view
    // 600 high, a field of 250 is shown through 200 points and the rest scrolls; a field of 120 is
    // shown whole.
    scrollViewHeightConstraint->setConstant(std::min(height, view()->frame().size.height / 3.0));
}

// --- appearance ---

void NFBTagPickerViewController::viewWillAppear(bool animated) {
    pf::UIViewController::viewWillAppear(animated);
    // The posted closure holds the picker strongly, so the picker still exists when it runs.
    pf::post([picker = self()] {
        auto& collection = picker->requireCollectionView();
        collection.reloadData();
        collection.collectionViewLayout()->invalidateLayout();
    });
}

void NFBTagPickerViewController::viewDidAppear(bool animated) {
    pf::UIViewController::viewDidAppear(animated);
    // Reloads the views from the model as it stands; appearing doesn't rebuild the sections.
    auto& collection = requireCollectionView();
    collection.reloadData();
    collection.collectionViewLayout()->invalidateLayout();
}

void NFBTagPickerViewController::viewWillDisappear(bool animated) {
    pf::UIViewController::viewWillDisappear(animated);
    requireTokenInputView().endEditing();
    // True for a pop, but not when another screen merely covers this one. Without buttons, going
    // back thus counts as done. With buttons, only they report, so the block isn't called a second
    // time here.
    if (isMovingFromParent() && !showDoneCancelButton && dismissBlock) {
        dismissBlock(selectedContent);
    }
}

void NFBTagPickerViewController::viewWillLayoutSubviews() {
    pf::UIViewController::viewWillLayoutSubviews();
    if (pf::PlatformInfo::current().osMajor < 11) {
        requireCollectionView().collectionViewLayout()->invalidateLayout();
    }
}

void NFBTagPickerViewController::viewDidLayoutSubviews() {
    pf::UIViewController::viewDidLayoutSubviews();
    if (!tokenScrollView || !tokenScrollViewContentView) {
        pf::fatal("NFBTagPickerViewController: the token scroll view or its content view is not connected");
    }
    // Must follow the layout pass, which gives the content view its frame, and precede the
    // scrolling, which computes its target from the content size.
    tokenScrollView->setContentSize(tokenScrollViewContentView->frame().size);
    scrollTokenScrollViewToBottom();
}
