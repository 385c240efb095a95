/*
 * Runs the basic input picker in its collection layout, where items appear as cells showing text,
 * a picture or a notice that the format is unsupported. The fixture registers an image pipeline
 * over a fake fetcher before a picker is built, so picture cells send their requests to a place
 * the tests can read. Tests then reach through the picker to its embedded collection controller to
 * tap, search or inspect cells, while answers come back through the shared drawer fixture.
 */
#include <gtest/gtest.h>

#include "Merrow/pickers/OVBasicInputPickerController.hpp"
#include "Merrow/pickers/OVCollectionInputPickerController.hpp"
#include "Merrow/pickers/OVCollectionViewCell.hpp"
#include "Merrow/pickers/tests/DrawerPickerFixture.hpp"
#include "NKExtensions/core/NKUIDefaultAppearanceManager.hpp"
#include "platform/components/FakeImageFetcher.hpp"
#include "platform/components/ImagePipeline.hpp"
#include "platform/testkit/ui/ListDrivers.hpp"
#include "platform/testkit/ui/TextInputDriver.hpp"

namespace {

using ov::test::choices;

class CollectionInputPickerTest : public ov::test::DrawerPickerTest {
protected:
    // Initialised before the constructor body runs, which passes it to the pipeline. Tests keep
    // this reference to read the requests.
    std::shared_ptr<pf::FakeImageFetcher> fetcher = std::make_shared<pf::FakeImageFetcher>();

    CollectionInputPickerTest() {
        pf::ServiceContext::current().set<pf::ImagePipeline>(
            std::make_shared<pf::ImagePipeline>(pf::ImagePipeline::Configuration{fetcher, {}, 1u << 20}));
    }

    // Places the picker at once, with the default safe area, so the cells can be asked for
    // straight away.
    std::shared_ptr<OVBasicInputPickerController> picker(std::vector<std::shared_ptr<OVSimpleObject>> items) {
        auto input = OVBasicInputPickerController::controller(std::move(items), false,
                                                              OVBasicInputLayoutMode::collection());
        place(input);
        return input;
    }
    // Gives null unless the picker was built with the collection layout.
    static std::shared_ptr<OVCollectionInputPickerController> collection(
        const OVBasicInputPickerController& p) {
        return std::dynamic_pointer_cast<OVCollectionInputPickerController>(p.emmbededController);
    }
    // The cell of `item`, scrolled into view by the least movement (only items in view have
    // cells).
    static std::shared_ptr<OVCollectionViewCell> cell(OVCollectionInputPickerController& c, long item) {
        auto view = std::static_pointer_cast<pf::UICollectionView>(c.scrollView());
        // Layout comes first, so that the scroll works on current item positions.
        view->layoutIfNeeded();
        const auto ip = pf::IndexPath::forItem(item, 0);
        view->scrollToItem(ip, pf::UICollectionViewScrollPosition::none, false);
        // Null when the item has no cell or the cell is of another type, so callers assert on the
        // result before using it.
        return std::dynamic_pointer_cast<OVCollectionViewCell>(view->cellForItem(ip));
    }
};

TEST_F(CollectionInputPickerTest, itemsShowAsPictureTextOrUnsupportedByTheirTitle) {
    // The second argument is the title and the third the subtitle, as the checks on the text cell
    // show.
    auto plain = std::make_shared<OVSimpleObject>("p", "Lunch", "at noon");
    // The title alone decides how an item shows: addresses ending in .gif or .png become pictures,
    // another web address is unsupported, and ordinary words are text.
    auto input = picker({plain, std::make_shared<OVSimpleObject>("g", "https://img.example/cat.gif"),
                         std::make_shared<OVSimpleObject>("i", "https://img.example/dog.png"),
                         std::make_shared<OVSimpleObject>("w", "https://www.example/page")});
    auto content = collection(*input);
    ASSERT_TRUE(content);
    ASSERT_EQ(content->content.size(), 4u);

    auto text = cell(*content, 0);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->titleLabel->attributedText()->string(), "Lunch");
    EXPECT_EQ(text->titleLabel->attributedText()->attributes(0).foregroundColor, nk::main());
    EXPECT_EQ(text->subtitleLabel->attributedText()->string(), "at noon");
    EXPECT_EQ(text->imageView->loadingType.kind(), OVImageLoadingType::Kind::progressIndicator);

    for (long item : {1L, 2L}) {
        auto picture = cell(*content, item);
        ASSERT_TRUE(picture);
        EXPECT_FALSE(picture->titleLabel->text());
        EXPECT_FALSE(picture->subtitleLabel->text());
    }
    // Exactly two requests means that neither the text item nor the web page asked for an image,
    // and that no picture was fetched twice. The cells were visited in item order, which is the
    // order of the requests.
    ASSERT_EQ(fetcher->count(), 2u);
    EXPECT_EQ(fetcher->request(0).url, "https://img.example/cat.gif");
    EXPECT_EQ(fetcher->request(1).url, "https://img.example/dog.png");

    auto web = cell(*content, 3);
    ASSERT_TRUE(web);
    // The notice replaces the address, so the cell never shows the raw title.
    EXPECT_EQ(web->titleLabel->text(), "Format not supported");
    EXPECT_FALSE(web->subtitleLabel->text());
    EXPECT_FALSE(web->imageView->image());
}

TEST_F(CollectionInputPickerTest, aTapAnswersWithThatOneChoice) {
    auto input = picker(choices({"Tea", "Coffee"}));
    ASSERT_TRUE(
        pf::test::tapItem(*std::static_pointer_cast<pf::UICollectionView>(collection(*input)->scrollView()),
                          pf::IndexPath::forItem(1, 0)));
    // This tap has to land as well, so that the single answer proves the picker ignored it.
    ASSERT_TRUE(
        pf::test::tapItem(*std::static_pointer_cast<pf::UICollectionView>(collection(*input)->scrollView()),
                          pf::IndexPath::forItem(0, 0)));
    ASSERT_EQ(answers.size(), 1u) << "a second tap answers nothing";
    EXPECT_EQ(answers[0].titles, std::vector<std::string>{"Coffee"});
    EXPECT_EQ(answers[0].contextCount, 0u);
    EXPECT_FALSE(answers[0].withSendingOption);
}

TEST_F(CollectionInputPickerTest, searchFiltersAndTheEmptyStateNamesTheSearch) {
    auto items = choices({"Élan", "Bus"});
    items.push_back(std::make_shared<OVSimpleObject>("untitled"));
    auto input = picker(items);
    auto content = collection(*input);
    auto label = input->emptyViewLabel.lock();
    // The search field is hidden in this layout, so the search is set on the controller itself.
    content->setCurrentSearch("e");
    // Stops the test before content[0] is read from an empty list.
    ASSERT_EQ(content->content.size(), 1u);
    EXPECT_EQ(content->content[0]->title, "Élan");
    content->setCurrentSearch("xyz");
    EXPECT_TRUE(content->content.empty());
    EXPECT_EQ(label->alpha(), 1);
    EXPECT_EQ(label->attributedText()->string(), "Oops...\nNo results found for \"xyz\"");
    content->setCurrentSearch("");
    // Clearing the search restores the untitled item too, which no search text could match.
    EXPECT_EQ(content->content.size(), 3u);
    EXPECT_EQ(label->alpha(), 0);
}

TEST_F(CollectionInputPickerTest, collectionScrollsInEveryPositionAndWantsFixedHeight) {
    auto input = picker(choices({"A", "B", "C", "D", "E", "F", "G", "H", "I"}));
    auto content = collection(*input);
    EXPECT_EQ(content->maxHeight(), 150);
    EXPECT_TRUE(content->scrollView()->isScrollEnabled());
    for (auto position : {OVDrawerPosition::collapsed, OVDrawerPosition::partiallyRevealed,
                          OVDrawerPosition::open, OVDrawerPosition::closed}) {
        // Unlike the list layout, which stops scrolling when partly revealed, the collection
        // allows it everywhere.
        EXPECT_TRUE(content->supportScrolling(position));
    }
    EXPECT_FALSE(input->allowSearch);
    EXPECT_TRUE(input->textInputPlaceholder.lock()->isHidden());
}

TEST_F(CollectionInputPickerTest, pressingACellShrinksItIn0Point1Seconds) {
    auto input = picker(choices({"A"}));
    auto item = cell(*collection(*input), 0);
    ASSERT_TRUE(item);
    item->setHighlighted(true);
    // The transform is read straight after the call, so the target scale must be in place without
    // the clock moving.
    EXPECT_EQ(item->transform(), pf::AffineTransform::scale(0.95, 0.95));
    item->setHighlighted(false);
    EXPECT_EQ(item->transform(), pf::AffineTransform::scale(1, 1));
}

}  // namespace
