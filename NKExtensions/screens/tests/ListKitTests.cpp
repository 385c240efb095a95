/*
 * Checks the row, section and tab models of a list kit and the table and collection cells that
 * display them. A row holds optional texts, image, identifier and blocks. The dequeue helpers pick
 * a cell by the row's identifier, set it up and then call the row's display block. Small data
 * sources connect rows to real table and collection views. Random numbers, image fetches,
 * animations and time come from test doubles, so ids, downloads and durations can be checked
 * exactly.
 */
#include <gtest/gtest.h>

#include <set>

#include "NKExtensions/screens/NKCellDequeueHelpers.hpp"
#include "NKExtensions/screens/NKSectionObject.hpp"
#include "NKExtensions/screens/NKTabSectionObject.hpp"
#include "NKExtensions/screens/NKTableViewPageTabInfo.hpp"
#include "NKExtensions/ui/UILabelHelpers.hpp"
#include "platform/components/FakeImageFetcher.hpp"
#include "platform/components/ImagePipeline.hpp"
#include "platform/gfx/Bitmap.hpp"
#include "platform/gfx/UIImage.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/ResourceRegistry.hpp"
#include "platform/runtime/ServiceContext.hpp"
#include "platform/testkit/ScriptedRandomSource.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/ui/controllers/UITableViewController.hpp"
#include "platform/ui/core/AnimationRecorder.hpp"
#include "platform/ui/core/UIStackView.hpp"

namespace {

using pf::IndexPath;
using pf::Rect;
using pf::UITableViewCellAccessoryType;
using pf::UITableViewCellSelectionStyle;
using Rows = std::vector<std::shared_ptr<NKRowObject>>;

// An empty text passes too, so callers have to check the length separately.
bool isLowerHex(const std::string& text) {
    return text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

class ListKitTest : public pf::test::VirtualClockTest {
protected:
    // Images looked up by name come from the main bundle, so its name has to match the "Host"
    // under which the tests register them.
    ListKitTest() { pf::Bundle::setMain(pf::Bundle::inMemory("Host", "com.example.host")); }
};

// --- models ---------------------------------------------------------------------------------

TEST_F(ListKitTest, everyRowDrawsItsOwnSixHexCharacterId) {
    std::set<std::string> ids;
    for (int i = 0; i < 20; ++i) {
        NKRowObject row("same");
        EXPECT_EQ(row.rowId.size(), 6u);
        EXPECT_TRUE(isLowerHex(row.rowId)) << row.rowId;
        ids.insert(row.rowId);
    }
    // Ids are random and two rows may draw the same one, so the test asks for more than one
    // distinct id and not for twenty.
    EXPECT_GT(ids.size(), 1u);
    // Each row draws from the current random source.
    pf::RandomSource::setCurrent(std::make_shared<pf::test::ScriptedRandomSource>(
        std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 15, 15, 15, 15, 15, 15}));
    // A row takes six draws, one for each character. Here 0 to 5 become "a" to "f" and 15 becomes
    // "9", so the twelve scripted values serve exactly two rows.
    EXPECT_EQ(NKRowObject().rowId, "abcdef");
    EXPECT_EQ(NKRowObject().rowId, "999999");
}

TEST_F(ListKitTest, rowInitialisersSetOnlyWhatTheyName) {
    int selected = -1;
    auto select = [&selected](const IndexPath& ip) { selected = static_cast<int>(ip.row); };

    NKRowObject plain;
    // Unset fields are empty optionals or empty functions, which lets a cell tell "not given" from
    // an empty text.
    EXPECT_FALSE(plain.title || plain.subtitle || plain.image || plain.cellIdentifier ||
                 plain.cellDisclosureIndicator || plain.imageUrl || plain.tag);
    EXPECT_FALSE(plain.selectionBlock || plain.cellDisplayBlock || plain.associatedObject.has_value());

    NKRowObject titled("Title", "Sub", select);
    EXPECT_EQ(titled.title, "Title");
    EXPECT_EQ(titled.subtitle, "Sub");
    ASSERT_TRUE(titled.selectionBlock);
    // Calls the block the way a table would on a tap, to show that the row stored the given
    // function and passes the index path through.
    titled.selectionBlock(IndexPath::forRow(3, 0));
    EXPECT_EQ(selected, 3);

    // The `std::any` argument selects the payload initialiser, whose text is the cell identifier
    // and not a title.
    NKRowObject payload(std::any(42), "Custom");
    EXPECT_EQ(std::any_cast<int>(payload.associatedObject), 42);
    EXPECT_EQ(payload.cellIdentifier, "Custom");
    EXPECT_FALSE(payload.title);

    // An image of the application by name; none when there is no such image.
    const auto icon = pf::UIImage();
    pf::ResourceRegistry::shared()->add(pf::kImageKind, "Host", "icon", icon);
    auto withImage = NKRowObject::initWithImageName("Pic", "icon", select);
    EXPECT_EQ(withImage->title, "Pic");
    EXPECT_EQ(withImage->image, icon);
    EXPECT_TRUE(withImage->selectionBlock);
    // An unknown image name yields a row without an image and is not an error. The null block is
    // likewise accepted.
    EXPECT_FALSE(NKRowObject::initWithImageName("Pic", "missing", nullptr)->image);
    EXPECT_FALSE(NKSectionObject::initWithImageName("S", "missing")->image);
    EXPECT_EQ(NKSectionObject::initWithImageName("S", "icon")->image, icon);
}

TEST_F(ListKitTest, rowObjectsMakesOneRowPerValueWithTheSameIdentifier) {
    EXPECT_TRUE(NKRowObject::rowObjects({}, "Cell").empty());
    auto rows = NKRowObject::rowObjects({std::any(1), std::any(std::string("two")), std::any(3.0)}, "Tag");
    ASSERT_EQ(rows.size(), 3u);
    // `std::any_cast` throws unless the stored type matches exactly, so these lines check type as
    // well as value and order.
    EXPECT_EQ(std::any_cast<int>(rows[0]->associatedObject), 1);
    EXPECT_EQ(std::any_cast<std::string>(rows[1]->associatedObject), "two");
    EXPECT_EQ(std::any_cast<double>(rows[2]->associatedObject), 3.0);
    for (const auto& row : rows) {
        EXPECT_EQ(row->cellIdentifier, "Tag");
    }
    // Rows must be separate objects, because each has its own id and can be changed on its own.
    EXPECT_NE(rows[0], rows[1]);
}

TEST_F(ListKitTest, sectionsTabsAndPageInfosHoldWhatTheyAreGiven) {
    Rows rows{std::make_shared<NKRowObject>("a"), std::make_shared<NKRowObject>("b")};
    NKSectionObject section("Title", rows);
    EXPECT_EQ(section.title, "Title");
    EXPECT_EQ(section.content, rows);
    EXPECT_FALSE(section.image);
    // `has_value` is needed here since the tag may hold a value that itself tests as false.
    EXPECT_FALSE(section.tag.has_value());
    EXPECT_EQ(section.headerRow, nullptr);
    EXPECT_EQ(section.footerRow, nullptr);
    EXPECT_EQ(NKSectionObject(rows).content, rows);
    EXPECT_FALSE(NKSectionObject(rows).title);
    EXPECT_TRUE(NKSectionObject("Only").content.empty());

    NKTabSectionObject empty("Tab");
    EXPECT_EQ(empty.title, "Tab");
    EXPECT_TRUE(empty.content.empty());
    EXPECT_EQ(empty.tag, nullptr);

    auto single = NKTabSectionObject::initWithSingleSectionContent("One", rows);
    ASSERT_EQ(single->content.size(), 1u);
    EXPECT_EQ(single->content[0]->content, rows);
    EXPECT_FALSE(single->content[0]->title);
    auto none = NKTabSectionObject::initWithSingleSectionContent("None", {});
    // Empty content still produces one section with no rows, so a single-section tab can count on
    // `content[0]` being there.
    ASSERT_EQ(none->content.size(), 1u);
    EXPECT_TRUE(none->content[0]->content.empty());

    auto controller = std::make_shared<pf::UIViewController>();
    NKTableViewPageTabInfo info("Page", controller);
    EXPECT_EQ(info.title, "Page");
    EXPECT_EQ(info.controller, controller);
    EXPECT_FALSE(NKTableViewPageTabInfo().title);
}

// --- table cells ----------------------------------------------------------------------------

// A cell as its interface file makes it: the title in a stack view, the subtitle and image
// beside it.
std::shared_ptr<NKTableViewCell> makeStackedCell(const std::string& identifier) {
    auto cell = std::make_shared<NKTableViewCell>(pf::UITableViewCellStyle::default_, identifier);
    auto stack = pf::UIView::make<pf::UIStackView>();
    auto title = pf::UIView::make<pf::UILabel>();
    // The title has to be an arranged subview of a stack, because hiding an empty label depends on
    // that. The subtitle lies outside the stack to give the contrast.
    stack->addArrangedSubview(title);
    cell->contentView()->addSubview(stack);
    auto subtitle = pf::UIView::make<pf::UILabel>();
    cell->contentView()->addSubview(subtitle);
    auto image = pf::UIView::make<pf::UIImageView>();
    cell->contentView()->addSubview(image);
    // The outlets are connected by hand, as an interface file would do. A cell made without this
    // step has none.
    cell->setNkTitleLabel(title);
    cell->setNkSubTitleLabel(subtitle);
    cell->setNkImageView(image);
    return cell;
}

class RowsTable : public pf::UITableViewController {
public:
    Rows rows;
    std::vector<std::shared_ptr<NKTableViewCell>> dequeued;

    void viewDidLoad() override {
        // "Cell" is the identifier used for rows that name none, "Bare" gives cells without
        // outlets, and "Plain" gives a class the helper must refuse.
        tableView()->registerCell("Cell", makeStackedCell);
        tableView()->registerClass<NKTableViewCell>("Bare");
        tableView()->registerClass<pf::UITableViewCell>("Plain");
    }
    long numberOfRowsInSection(pf::UITableView&, long) override { return static_cast<long>(rows.size()); }
    std::shared_ptr<pf::UITableViewCell> cellForRowAt(pf::UITableView& table, const IndexPath& ip) override {
        // The cell's set-up wants the owning controller as a shared pointer, so this controller
        // must itself be held by one or `shared_from_this` throws.
        auto self = std::static_pointer_cast<pf::UIViewController>(shared_from_this());
        auto cell = nk::dequeueAndSetupCell(table, self, rows[static_cast<std::size_t>(ip.row)], ip);
        dequeued.push_back(cell);
        return cell;
    }
};

class TableCellTest : public ListKitTest {
protected:
    void SetUp() override {
        // The pipeline has to be in the service context before a cell with an image URL is set up.
        // Its fetcher is the fake one, so no request leaves the test.
        pf::ServiceContext::current().set(
            std::make_shared<pf::ImagePipeline>(pf::ImagePipeline::Configuration{fetcher, {}, 1u << 20}));
        // Asking for the view loads it and so runs the registrations above, and the frame gives
        // the table room to lay out rows.
        controller->view()->setFrame(Rect{0, 0, 320, 480});
    }
    // Answers null both when the table has no cell at that row and when the cell is of another
    // class.
    std::shared_ptr<NKTableViewCell> cellAt(long row) {
        return std::dynamic_pointer_cast<NKTableViewCell>(
            controller->tableView()->cellForRow(IndexPath::forRow(row, 0)));
    }

    std::shared_ptr<pf::FakeImageFetcher> fetcher = std::make_shared<pf::FakeImageFetcher>();
    std::shared_ptr<RowsTable> controller = std::make_shared<RowsTable>();
};

TEST_F(TableCellTest, dequeueBindsTheRowAndCallsTheDisplayBlockOnceWithTheCell) {
    auto row = std::make_shared<NKRowObject>("Title", "Sub", nullptr);
    std::vector<std::shared_ptr<NKTableViewCell>> displayed;
    // The block is stored in the row itself, so the row is captured by reference. A copied shared
    // pointer would make the row own itself and never be released.
    row->cellDisplayBlock = [&displayed, &row](const std::any& cell) {
        // The block receives the cell wrapped as exactly this shared pointer type, and a cast to a
        // base class pointer would throw.
        auto typed = std::any_cast<std::shared_ptr<NKTableViewCell>>(cell);
        EXPECT_EQ(nk::nkText(*typed->nkTitleLabel()), row->title);  // after the set-up
        displayed.push_back(typed);
    };
    controller->rows = {row};
    auto cell = cellAt(0);
    ASSERT_NE(cell, nullptr);  // dequeued as "Cell": the row names no identifier
    EXPECT_EQ(cell->reuseIdentifier(), "Cell");
    // Comparing the whole list proves in one step that the block ran once and with the very cell
    // the table shows.
    EXPECT_EQ(displayed, (std::vector<std::shared_ptr<NKTableViewCell>>{cell}));
    EXPECT_EQ(cell->parentController(), controller);
    EXPECT_EQ(cell->nkTitleLabel()->text(), "Title");
    EXPECT_EQ(cell->nkSubTitleLabel()->text(), "Sub");
    // The table's set-up records nothing as the current row.
    EXPECT_EQ(cell->currentAssociatedRow, nullptr);
}

TEST_F(TableCellTest, selectionStyleAndAccessoryFollowTheRow) {
    struct Case {
        bool selectable;
        std::optional<UITableViewCellAccessoryType> accessory;
        UITableViewCellSelectionStyle style;
    };
    // A row looks selectable if it has a selection block or a disclosure indicator. A checkmark
    // alone does not count, and with a block it leaves the style at default.
    for (const Case& c :
         {Case{false, std::nullopt, UITableViewCellSelectionStyle::none},
          Case{true, std::nullopt, UITableViewCellSelectionStyle::default_},
          Case{false, UITableViewCellAccessoryType::checkmark, UITableViewCellSelectionStyle::none},
          Case{false, UITableViewCellAccessoryType::disclosureIndicator,
               UITableViewCellSelectionStyle::default_},
          Case{true, UITableViewCellAccessoryType::checkmark, UITableViewCellSelectionStyle::default_}}) {
        auto cell = makeStackedCell("Cell");
        auto row = std::make_shared<NKRowObject>("t");
        // A cell looks just at whether a block exists, so an empty one is enough.
        if (c.selectable) {
            row->selectionBlock = [](const IndexPath&) {};
        }
        row->cellDisclosureIndicator = c.accessory;
        cell->setup(row, nullptr);
        EXPECT_EQ(cell->selectionStyle(), c.style);
        EXPECT_EQ(cell->accessoryType(), c.accessory.value_or(UITableViewCellAccessoryType::none));
    }
}

TEST_F(TableCellTest, aReusedCellKeepsItsCheckmarkForARowWithoutAccessory) {
    auto checked = std::make_shared<NKRowObject>("checked");
    checked->cellDisclosureIndicator = UITableViewCellAccessoryType::checkmark;
    controller->rows = {checked};
    auto table = controller->tableView();
    auto first = cellAt(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->accessoryType(), UITableViewCellAccessoryType::checkmark);

    controller->rows = {std::make_shared<NKRowObject>("plain")};
    // The reload hands the same cell object back for the new row. Set-up writes the accessory just
    // when the row names one, so the earlier value remains.
    table->reloadData();
    auto reused = cellAt(0);
    EXPECT_EQ(reused, first);
    EXPECT_EQ(reused->nkTitleLabel()->text(), "plain");
    EXPECT_EQ(reused->accessoryType(), UITableViewCellAccessoryType::checkmark);
}

TEST_F(TableCellTest, emptyTextsHideStackedLabelsAndImagesLoadAfterTheLocalOne) {
    auto row = std::make_shared<NKRowObject>();
    row->subtitle = "only a subtitle";
    auto cell = makeStackedCell("Cell");
    // The old text makes sure that set-up really writes the subtitle and does not merely leave a
    // matching one.
    cell->nkSubTitleLabel()->setText("old");
    cell->setup(row, nullptr);
    EXPECT_TRUE(cell->nkTitleLabel()->isHidden());  // in a stack view
    EXPECT_EQ(cell->nkSubTitleLabel()->text(), "only a subtitle");

    const auto local = pf::UIImage();
    auto pictured = std::make_shared<NKRowObject>("t");
    pictured->image = local;
    pictured->imageUrl = *pf::Url::parse("https://img.example/a.png");
    cell->setup(pictured, nullptr);
    // The same cell hid its title for the row before, so set-up has to show the label again once
    // there is text.
    EXPECT_FALSE(cell->nkTitleLabel()->isHidden());
    EXPECT_EQ(cell->nkImageView()->image(), local);
    // The first row had no URL, so this is the request of the second one. The local image is
    // already in place while it is under way.
    ASSERT_EQ(fetcher->count(), 1u);
    EXPECT_EQ(fetcher->request(0).url, "https://img.example/a.png");
    auto remote = pf::UIImage(std::make_shared<pf::Bitmap>(4, 3), 1.0);
    auto png = remote.pngData();
    ASSERT_TRUE(png);
    // Answers the request with a real PNG of 4 by 3 pixels, so the width of 4 checked below can
    // come only from the downloaded picture.
    fetcher->succeed(0, std::string(png.value().bytes().begin(), png.value().bytes().end()));
    clock.runUntilIdle();
    ASSERT_TRUE(cell->nkImageView()->image());
    EXPECT_EQ(cell->nkImageView()->image()->pixelWidth(), 4);

    // A cell without outlets takes a row without fault.
    auto bare = std::make_shared<NKTableViewCell>();
    bare->setup(pictured, nullptr);
    // The count is still 1: without an image view the bare cell sets off no further fetch.
    EXPECT_EQ(fetcher->count(), 1u);
}

// The question has a side effect: when the answer is true, the cell also records the row as its
// current one.
TEST_F(TableCellTest, needRefreshAnswersFalseOnlyForTheRowIdItAlreadyShows) {
    auto cell = std::make_shared<NKTableViewCell>();
    auto row = std::make_shared<NKRowObject>("a");
    EXPECT_TRUE(cell->needRefresh(row));
    EXPECT_EQ(cell->currentAssociatedRow, row);
    auto sameId = std::make_shared<NKRowObject>("b");
    sameId->rowId = row->rowId;
    // Rows are compared by id and not by object, so a different row with the same id needs no
    // refresh, and the cell keeps the row it recorded first.
    EXPECT_FALSE(cell->needRefresh(sameId));
    EXPECT_EQ(cell->currentAssociatedRow, row);
    auto other = std::make_shared<NKRowObject>("c");
    // "z" is no hexadecimal digit, so this id cannot equal one drawn at random.
    other->rowId = "zzzzzz";
    EXPECT_TRUE(cell->needRefresh(other));
    EXPECT_EQ(cell->currentAssociatedRow, other);
}

TEST_F(TableCellTest, anIdentifierRegisteredForAnotherCellClassIsAProgrammingError) {
    auto row = std::make_shared<NKRowObject>(std::any(), "Plain");
    controller->rows = {row};
    // The identifiers are registered when the view loads, so this must come before the helper is
    // called directly.
    controller->loadViewIfNeeded();
    EXPECT_THROW(nk::dequeueAndSetupCell(*controller->tableView(), controller, row, IndexPath::forRow(0, 0)),
                 pf::ProgrammingError);
    // Changing the identifier on the same row is enough, since the helper reads it at each call.
    row->cellIdentifier = "Bare";
    auto bare = nk::dequeueAndSetupCell(*controller->tableView(), controller, row, IndexPath::forRow(0, 0));
    EXPECT_EQ(bare->reuseIdentifier(), "Bare");
}

// --- collection cells -----------------------------------------------------------------------

class CollectionOwner : public pf::UIViewController,
                        public pf::UICollectionViewDataSource,
                        public NKCollectionViewCellProtocol {
public:
    Rows rows;
    bool animate = true;
    long numberOfItemsInSection(pf::UICollectionView&, long) override {
        return static_cast<long>(rows.size());
    }
    std::shared_ptr<pf::UICollectionViewCell> cellForItemAt(pf::UICollectionView& view,
                                                            const IndexPath& ip) override {
        auto self = std::static_pointer_cast<pf::UIViewController>(shared_from_this());
        return nk::dequeueAnSetupCellWithRow(view, self, rows[static_cast<std::size_t>(ip.item())], ip);
    }
    // The cell asks its parent this during set-up, so changing `animate` affects cells set up
    // afterwards.
    bool shouldAnimateCell() override { return animate; }
};

class CollectionCellTest : public ListKitTest {
protected:
    CollectionCellTest() {
        // Mirrors the table's stacked cell, with the title in a stack view, so the two kinds of
        // cell can be compared on how they treat empty titles.
        collection->registerCell("Cell", [] {
            auto cell = std::make_shared<NKCollectionViewCell>();
            auto stack = pf::UIView::make<pf::UIStackView>();
            auto title = pf::UIView::make<pf::UILabel>();
            stack->addArrangedSubview(title);
            cell->contentView()->addSubview(stack);
            cell->setNkTitleLabel(title);
            cell->setNkSubTitleLabel(pf::UIView::make<pf::UILabel>());
            cell->setNkImageView(pf::UIView::make<pf::UIImageView>());
            return cell;
        });
        collection->registerClass<NKCollectionViewCell>("Quiet");
        // The collection and owner are declared further down, but members are initialised before
        // the constructor body runs, so both exist here.
        collection->setDataSource(owner);
    }
    std::shared_ptr<NKCollectionViewCell> itemAt(long item) {
        return std::dynamic_pointer_cast<NKCollectionViewCell>(
            collection->cellForItem(IndexPath::forItem(item, 0)));
    }

    std::shared_ptr<CollectionOwner> owner = std::make_shared<CollectionOwner>();
    std::shared_ptr<pf::UICollectionView> collection =
        pf::UIView::make<pf::UICollectionView>(Rect{0, 0, 320, 480});
};

TEST_F(CollectionCellTest, dequeueBindsTheRowWithoutHidingLabelsAndAnimatesWhenTheOwnerAsks) {
    // The highest draw gives the longest animation, 0.5 s. Sixteen values are enough for the six
    // characters of the row's id and the duration drawn after them.
    pf::RandomSource::setCurrent(
        std::make_shared<pf::test::ScriptedRandomSource>(std::vector<std::uint32_t>(16, 0xFFFFFFFFu)));
    auto row = std::make_shared<NKRowObject>();
    row->subtitle = "sub";
    row->image = pf::UIImage();
    row->imageUrl = *pf::Url::parse("https://img.example/ignored.png");
    int displays = 0;
    row->cellDisplayBlock = [&displays](const std::any& cell) {
        EXPECT_NE(std::any_cast<std::shared_ptr<NKCollectionViewCell>>(cell), nullptr);
        ++displays;
    };
    owner->rows = {row};
    auto cell = itemAt(0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(displays, 1);
    EXPECT_EQ(cell->currentAssociatedRow, row);
    EXPECT_EQ(cell->parentController(), owner);
    EXPECT_FALSE(cell->nkTitleLabel()->text());
    EXPECT_FALSE(cell->nkTitleLabel()->isHidden());  // a plain assignment, even in a stack
    EXPECT_EQ(cell->nkSubTitleLabel()->text(), "sub");
    EXPECT_TRUE(cell->nkImageView()->image());
    // The appear animation: the cell grows from 0.01 to full size.
    const auto* grow = pf::AnimationRecorder::shared().lastTouching(cell, "transform");
    ASSERT_NE(grow, nullptr);
    EXPECT_EQ(grow->duration, 0.5);
    // Casting to `const void*` gives the address of the complete object, which is how the recorder
    // identifies it whatever base class pointer was used.
    auto change = grow->change(dynamic_cast<const void*>(cell.get()), "transform");
    ASSERT_TRUE(change);
    // The transform reads as its end value straight away, without waiting for the animation, so
    // the recorder is what shows that anything moved.
    EXPECT_EQ(cell->transform(), pf::AffineTransform::identity());
}

TEST_F(CollectionCellTest, noAnimationWhenTheCellRefusesOrTheOwnerDeclinesOrIsGone) {
    auto& recorder = pf::AnimationRecorder::shared();
    auto row = std::make_shared<NKRowObject>("t");
    struct Case {
        bool mustNeverAnimate;
        bool ownerAnimates;
        bool ownerAdopts;
        bool animated;
    };
    // An animation needs three things together: a cell that allows it, a parent that implements
    // the cell protocol, and a yes from that parent. The first three cases each take one away, and
    // the last has them all.
    for (const Case& c : {Case{true, true, true, false}, Case{false, false, true, false},
                          Case{false, true, false, false}, Case{false, true, true, true}}) {
        auto cell = std::make_shared<NKCollectionViewCell>();
        cell->mustNeverAnimate = c.mustNeverAnimate;
        owner->animate = c.ownerAnimates;
        std::shared_ptr<pf::UIViewController> parent =
            c.ownerAdopts ? std::static_pointer_cast<pf::UIViewController>(owner)
                          : std::make_shared<pf::UIViewController>();
        // The recorder is shared and keeps earlier records, so the test counts the growth and not
        // the total.
        const auto before = recorder.records().size();
        cell->setup(row, parent);
        EXPECT_EQ(recorder.records().size() - before, c.animated ? 1u : 0u)
            << c.mustNeverAnimate << c.ownerAnimates << c.ownerAdopts;
    }
    // The parent already released.
    auto cell = std::make_shared<NKCollectionViewCell>();
    // This owner would agree to animate, as `animate` starts out true, so the lack of a new record
    // is due to its being gone.
    auto gone = std::make_shared<CollectionOwner>();
    cell->setParentController(gone);
    gone.reset();
    const auto before = recorder.records().size();
    cell->setup(row, cell->parentController());
    EXPECT_EQ(recorder.records().size(), before);
}

TEST_F(CollectionCellTest, theAppearAnimationLastsBetweenAFifthAndHalfASecond) {
    // No row is made after this point, because a row would use up six of the three scripted draws
    // meant for the durations.
    pf::RandomSource::setCurrent(std::make_shared<pf::test::ScriptedRandomSource>(
        std::vector<std::uint32_t>{0, 0xFFFFFFFFu, 0x80000000u}));
    auto& recorder = pf::AnimationRecorder::shared();
    auto cell = std::make_shared<NKCollectionViewCell>();
    std::vector<double> durations;
    for (int i = 0; i < 3; ++i) {
        cell->animateCell();
        ASSERT_NE(recorder.last(), nullptr);
        durations.push_back(recorder.last()->duration);
        auto change = recorder.last()->change(dynamic_cast<const void*>(cell.get()), "transform");
        ASSERT_TRUE(change);
    }
    // The draw is scaled to the range 0.2 to 0.5: zero gives 0.2, the highest value 0.5, and the
    // middle one 0.2 + 0.3 * 0.5 = 0.35.
    EXPECT_DOUBLE_EQ(durations[0], 0.2);
    EXPECT_DOUBLE_EQ(durations[1], 0.5);
    // 0x80000000 is not exactly half of the highest draw, so the middle value is compared with a
    // small tolerance.
    EXPECT_NEAR(durations[2], 0.35, 1e-9);
    // Nothing runs when the animation ends.
    clock.runAll();
    EXPECT_EQ(cell->transform(), pf::AffineTransform::identity());
}

TEST_F(CollectionCellTest, aRowWithoutIdentifierUsesCellAndOtherClassesAreRefused) {
    // Animation is switched off, as this test is about identifiers and needs no records or random
    // durations.
    owner->animate = false;
    owner->rows = {std::make_shared<NKRowObject>(std::any(), "Quiet"), std::make_shared<NKRowObject>("t")};
    EXPECT_NE(itemAt(0), nullptr);
    EXPECT_EQ(itemAt(0)->reuseIdentifier(), "Quiet");
    EXPECT_EQ(itemAt(1)->reuseIdentifier(), "Cell");
    collection->registerClass<pf::UICollectionViewCell>("Plain");
    auto plain = std::make_shared<NKRowObject>(std::any(), "Plain");
    // The helper promises a cell of the kit's own class, so a cell registered under another class
    // is reported as an error instead of being returned.
    EXPECT_THROW(nk::dequeueAnSetupCellWithRow(*collection, owner, plain, IndexPath::forItem(0, 0)),
                 pf::ProgrammingError);
}

}  // namespace
