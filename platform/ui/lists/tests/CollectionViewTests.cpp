/*
 * Checks a collection view and its flow layout end to end, mostly by comparing exact frames,
 * content sizes and event logs. The fixture joins a 200 by 300 view to one object that serves as
 * both data source and delegate. A test adjusts that object's counts and sizes and the layout's
 * settings, then asks for a cell or supplementary view, and the query itself brings the layout up
 * to date. Data source and delegate calls land in the items' own log, while cell state changes go
 * through a global pointer to whichever log is current.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/runtime/Error.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/ListDrivers.hpp"
#include "platform/ui/lists/UICollectionView.hpp"
#include "platform/ui/lists/UICollectionViewDelegateFlowLayout.hpp"

namespace pf {
namespace {

// Where LoggingCell writes. It must point at a live vector whenever a cell changes state, so SetUp
// aims it at the fixture's log and TearDown clears it.
std::vector<std::string>* g_log = nullptr;

class LoggingCell : public UICollectionViewCell {
public:
    // The base call comes first, so the new state is in place before the entry is written.
    void setHighlighted(bool on) override {
        UICollectionViewCell::setHighlighted(on);
        g_log->push_back(on ? "highlight on" : "highlight off");
    }
    void setSelected(bool on) override {
        UICollectionViewCell::setSelected(on);
        g_log->push_back(on ? "selected" : "deselected");
    }
};

class Items : public UICollectionViewDataSource, public UICollectionViewDelegateFlowLayout {
public:
    // One entry per section holding its item count, so {2, 1} means two sections with two items
    // and one. The default is a single section of five.
    std::vector<long> counts{5};
    std::map<long, Size> sizes;  // by item, section 0
    std::optional<Size> header;
    std::vector<std::string> log;

    long numberOfSections(UICollectionView&) override { return static_cast<long>(counts.size()); }
    long numberOfItemsInSection(UICollectionView&, long s) override {
        return counts[static_cast<std::size_t>(s)];
    }
    // Logs each request before dequeuing, so a test can tell cells being configured again from
    // cells merely being moved.
    std::shared_ptr<UICollectionViewCell> cellForItemAt(UICollectionView& view,
                                                        const IndexPath& ip) override {
        log.push_back("cell " + std::to_string(ip.section) + "." + std::to_string(ip.item()));
        return view.dequeueReusableCell("item", ip);
    }
    // Dequeues every kind under the identifier "head", so a test that turns on footers must
    // register a footer under that same name.
    std::shared_ptr<UICollectionReusableView> viewForSupplementaryElementOfKind(
        UICollectionView& view, const std::string& kind, const IndexPath& ip) override {
        log.push_back("supplement " + std::to_string(ip.section));
        return view.dequeueReusableSupplementaryView(kind, "head", ip);
    }
    std::optional<Size> sizeForItemAt(UICollectionView&, UICollectionViewLayout&,
                                      const IndexPath& ip) override {
        // The lookup uses the item number alone, whatever the section. An item without an entry
        // returns none, which leaves it at the layout's itemSize.
        auto it = sizes.find(ip.item());
        return it == sizes.end() ? std::nullopt : std::optional<Size>(it->second);
    }
    std::optional<Size> referenceSizeForHeaderInSection(UICollectionView&, UICollectionViewLayout&,
                                                        long) override {
        return header;
    }
    void didHighlightItemAt(UICollectionView&, const IndexPath&) override { log.push_back("didHighlight"); }
    void didUnhighlightItemAt(UICollectionView&, const IndexPath&) override {
        log.push_back("didUnhighlight");
    }
    void didSelectItemAt(UICollectionView&, const IndexPath& ip) override {
        log.push_back("didSelect " + std::to_string(ip.item()));
    }
    void didDeselectItemAt(UICollectionView&, const IndexPath& ip) override {
        log.push_back("didDeselect " + std::to_string(ip.item()));
    }
};

class CollectionViewTest : public test::VirtualClockTest {
protected:
    std::vector<std::string> log;
    std::shared_ptr<Items> items = std::make_shared<Items>();
    std::shared_ptr<UICollectionViewFlowLayout> layout = std::make_shared<UICollectionViewFlowLayout>();
    std::shared_ptr<UICollectionView> view = UIView::make<UICollectionView>(Rect(0, 0, 200, 300), layout);
    // Counts the cells the factory below has built; reuse leaves it unchanged.
    int made = 0;

    void SetUp() override {
        g_log = &log;
        view->registerCell("item", [this] {
            ++made;
            return std::make_shared<LoggingCell>();
        });
        view->registerSupplementaryClass<UICollectionReusableView>(UICollectionElementKindSectionHeader,
                                                                   "head");
        view->setDataSource(items);
        view->setDelegate(items);
    }
    void TearDown() override { g_log = nullptr; }
    // Dereferences the cell without a check, so the item must currently have one.
    Rect frameOf(long item, long section = 0) {
        return view->cellForItem(IndexPath::forItem(item, section))->frame();
    }
};

TEST_F(CollectionViewTest, itemsFlowInGreedyLeftPackedLines) {
    layout->itemSize = {50, 50};
    layout->sectionInset = {5, 10, 5, 10};
    items->sizes = {{1, {50, 30}}, {3, {120, 40}}};
    // Line 1: 10, 70, 130 (ends at 180 ≤ 190); item 3 is too wide for what is left; line 2
    // holds 3 and 4 (10 + 120 + 10 + 50 = 190), 10 below line 1, each item centred in its line.
    const std::vector<Rect> expected = {
        {10, 5, 50, 50}, {70, 15, 50, 30}, {130, 5, 50, 50}, {10, 70, 120, 40}, {140, 65, 50, 50},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(frameOf(static_cast<long>(i)), expected[i]) << "item " << i;
    }
    EXPECT_EQ(view->contentSize(), (Size{200, 120}));
    EXPECT_TRUE(view->flowLayout());
}

TEST_F(CollectionViewTest, linesRunAcrossTheBoundsLessTheContentInset) {
    layout->itemSize = {50, 50};
    // Two items and the 10 gap take 110; a third would need 170. The inset is left out of the item
    // coordinates, so lines still start at 0, and the content width is the reduced 160.
    view->setContentInset({0, 20, 0, 20});  // 160 of 200 left: two items a line, not three
    items->counts = {3};
    EXPECT_EQ(frameOf(1), Rect(60, 0, 50, 50));
    EXPECT_EQ(frameOf(2), Rect(0, 60, 50, 50));
    EXPECT_EQ(view->contentSize(), (Size{160, 110}));
}

TEST_F(CollectionViewTest, horizontalFlowFillsColumnsAndScrollsToACentredItem) {
    layout->scrollDirection = UICollectionViewScrollDirection::horizontal;
    layout->itemSize = {100, 140};
    layout->minimumLineSpacing = 20;
    // The spacings swap axes here: the gap of 10 separates items down a column, and
    // minimumLineSpacing separates the columns. The width is 3 * 100 + 2 * 20 = 340.
    items->counts = {6};
    // Two items per column (140 + 10 + 140 ≤ 300); three columns 100 wide, 20 apart.
    EXPECT_EQ(frameOf(0), Rect(0, 0, 100, 140));
    EXPECT_EQ(frameOf(1), Rect(0, 150, 100, 140));
    EXPECT_EQ(frameOf(2), Rect(120, 0, 100, 140));
    EXPECT_EQ(view->contentSize(), (Size{340, 300}));
    view->scrollToItem(IndexPath::forItem(2, 0), UICollectionViewScrollPosition::centeredHorizontally, false);
    EXPECT_EQ(view->contentOffset().x, 70);  // centre 170 minus half of 200
    // Item 5 is in the third column, from 240 to 340, so centring it would ask for 290 - 100 =
    // 190, past the last valid offset.
    view->scrollToItem(IndexPath::forItem(5, 0), UICollectionViewScrollPosition::centeredHorizontally, false);
    EXPECT_EQ(view->contentOffset().x, 140);  // clamped to 340 − 200
}

TEST_F(CollectionViewTest, sectionHeadersComeFromTheFlowDelegateAndTheDataSource) {
    items->counts = {2, 1};
    // The zero width is not used in a vertical flow: the header spans the full 200 and only its
    // height of 30 counts. Section 0 therefore ends at 30 + 50 = 80, where the second header
    // begins.
    items->header = Size{0, 30};
    layout->itemSize = {50, 50};
    auto first = view->supplementaryView(UICollectionElementKindSectionHeader, IndexPath::forItem(0, 0));
    auto second = view->supplementaryView(UICollectionElementKindSectionHeader, IndexPath::forItem(0, 1));
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_EQ(first->frame(), Rect(0, 0, 200, 30));
    EXPECT_EQ(frameOf(0, 0), Rect(0, 30, 50, 50));
    EXPECT_EQ(second->frame(), Rect(0, 80, 200, 30));
    EXPECT_EQ(frameOf(0, 1), Rect(0, 110, 50, 50));
    EXPECT_EQ(first->reuseIdentifier(), "head");
    // "head" is registered for headers only. Registration goes by kind as well as identifier, so
    // asking for a footer of that name throws.
    EXPECT_THROW(view->dequeueReusableSupplementaryView(UICollectionElementKindSectionFooter, "head", {}),
                 ProgrammingError);
}

TEST_F(CollectionViewTest, aTapHighlightsThenSelectsThenTellsTheDelegate) {
    // Asking for the cell loads the items first, so their "cell" entries are cleared below and do
    // not mix with the tap's events.
    ASSERT_TRUE(view->cellForItem(IndexPath::forItem(0, 0)));
    items->log.clear();
    log.clear();
    g_log = &items->log;  // one log for the cell and the delegate
    ASSERT_TRUE(test::tapItem(*view, IndexPath::forItem(0, 0)));
    EXPECT_EQ(items->log, (std::vector<std::string>{"highlight on", "didHighlight", "highlight off",
                                                    "didUnhighlight", "selected", "didSelect 0"}));
    items->log.clear();
    ASSERT_TRUE(test::tapItem(*view, IndexPath::forItem(2, 0)));
    // Skips the four highlight entries that open every successful tap in this test. What remains
    // shows that the old item is fully deselected, delegate included, before the new one is
    // selected.
    EXPECT_EQ(std::vector<std::string>(items->log.begin() + 4, items->log.end()),
              (std::vector<std::string>{"deselected", "didDeselect 0", "selected", "didSelect 2"}));
    EXPECT_EQ(view->indexPathsForSelectedItems(), (std::vector<IndexPath>{IndexPath::forItem(2, 0)}));
    // The section has five items, so item 9 does not exist and the tap reports failure.
    EXPECT_FALSE(test::tapItem(*view, IndexPath::forItem(9, 0)));
}

TEST_F(CollectionViewTest, reloadDataConfiguresEveryItemAgainWithReusedCells) {
    items->counts = {4};
    // Loads the four cells, bringing made to 4 before the reload is measured.
    ASSERT_EQ(view->visibleCells().size(), 4u);
    auto cell = view->cellForItem(IndexPath::forItem(1, 0));
    items->log.clear();
    view->reloadData();
    EXPECT_EQ(items->log, (std::vector<std::string>{"cell 0.0", "cell 0.1", "cell 0.2", "cell 0.3"}));
    // Still 4 after the reload: the old cells were queued before new ones were asked for. Building
    // fresh cells would have given 8. The single prepareForReuse on the kept cell also shows that
    // its first use did not count as a reuse.
    EXPECT_EQ(made, 4);
    EXPECT_EQ(cell->prepareForReuseCount(), 1);
    EXPECT_THROW(view->dequeueReusableCell("unknown", {}), ProgrammingError);
}

TEST_F(CollectionViewTest, anInvalidatedLayoutPlacesTheCellsAgainWithoutConfiguringThem) {
    items->counts = {2};
    EXPECT_EQ(frameOf(1), Rect(60, 0, 50, 50));
    items->log.clear();
    // Assigning the size does not raise the invalidation count; the explicit call below is what
    // makes the finished layout run again. The second item then starts at 80 + 10 = 90.
    layout->itemSize = {80, 20};
    layout->invalidateLayout();
    EXPECT_EQ(layout->invalidateLayoutCount(), 1);
    view->layoutIfNeeded();
    EXPECT_EQ(frameOf(1), Rect(90, 0, 80, 20));
    EXPECT_TRUE(items->log.empty());
}

TEST_F(CollectionViewTest, aSubclassReworksTheInjectedBaseAnswer) {
    // A layout that pulls every cell to the left edge, as the framework's aligned layouts do.
    class LeftEdge : public UICollectionViewFlowLayout {
    public:
        AttributesList layoutAttributesForElements(const Rect& rect) const override {
            auto answer = UICollectionViewFlowLayout::layoutAttributesForElements(rect);
            for (auto& attributes : answer) {
                attributes->frame.origin.x = 0;
            }
            return answer;
        }
    };
    auto left = std::make_shared<LeftEdge>();
    auto given = UICollectionViewLayoutAttributes::forCell(IndexPath::forItem(0, 0));
    given->frame = Rect(40, 10, 30, 30);
    // Stands in for the base class's answer, so the override can run on a layout that belongs to
    // no collection view.
    left->injectedBaseAnswer = [given](const Rect&) { return UICollectionViewLayout::AttributesList{given}; };
    auto answer = left->layoutAttributesForElements(Rect(0, 0, 100, 100));
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer[0]->frame, Rect(0, 10, 30, 30));
    // The list holds shared pointers, so copying the list alone would have let the override change
    // this object too. Each attributes object has to be copied.
    EXPECT_EQ(given->frame.origin.x, 40);  // the base answer was copied
    EXPECT_FALSE(answer[0]->representedElementKind);
}

TEST_F(CollectionViewTest, selfSizingCellsTakeTheirContentSize) {
    class Sized : public UICollectionViewCell {
    public:
        // Runs once make_shared has finished, not in a constructor, because a view cannot add
        // subviews before a shared pointer owns it.
        void build() {
            auto box = UIView::make();
            box->setTranslatesAutoresizingMaskIntoConstraints(false);
            contentView()->addSubview(box);
            // The box has a fixed size and is tied to all four edges of the content view, so the
            // constraints alone determine the cell's size as 70 by 24.
            NSLayoutConstraint::activate({box->widthAnchor().constraint(70),
                                          box->heightAnchor().constraint(24),
                                          box->topAnchor().constraint(contentView()->topAnchor()),
                                          box->leadingAnchor().constraint(contentView()->leadingAnchor()),
                                          box->bottomAnchor().constraint(contentView()->bottomAnchor()),
                                          box->trailingAnchor().constraint(contentView()->trailingAnchor())});
        }
    };
    // Replaces the "item" factory registered in SetUp, so the data source needs no change.
    view->registerCell("item", [] {
        auto cell = std::make_shared<Sized>();
        cell->build();
        return cell;
    });
    // Setting an estimate turns on measuring. The 40 by 40 is only provisional and does not
    // survive into the final frame.
    layout->estimatedItemSize = {40, 40};
    items->counts = {1};
    EXPECT_EQ(frameOf(0), Rect(0, 0, 70, 24));
}

TEST_F(CollectionViewTest, pinnedHeadersAndFootersFollowTheVisibleBounds) {
    // One 50-high item per line; each section: a 20-high header, four items, a 20-high footer.
    items->counts = {4, 4};
    items->header = Size{0, 20};
    layout->itemSize = {200, 50};
    layout->minimumLineSpacing = 0;
    layout->footerReferenceSize = {0, 20};
    view->registerSupplementaryClass<UICollectionReusableView>(UICollectionElementKindSectionFooter, "head");
    view->setFrame(Rect(0, 0, 200, 100));
    // Where a header or footer is: its view's place, which it has while it is in view, else
    // the place the layout gives it.
    auto y = [this](const char* kind, long section) {
        // Checks on every call that a view exists exactly when its placed frame meets the visible
        // bounds, so pinned views must be created and dropped as they move.
        const IndexPath ip = IndexPath::forItem(0, section);
        auto shown = view->supplementaryView(kind, ip);
        const Rect placed = layout->layoutAttributesForSupplementaryView(kind, ip)->frame;
        EXPECT_EQ(shown != nullptr, placed.intersects(view->bounds())) << kind << " " << section;
        return shown ? shown->frame().minY() : placed.minY();
    };
    const char* header = UICollectionElementKindSectionHeader;
    const char* footer = UICollectionElementKindSectionFooter;
    ASSERT_EQ(view->numberOfSections(), 2);
    // Each section is 20 + 4 * 50 + 20 = 240 high. Unpinned, the headers lie at 0 and 240 and the
    // footers at 220 and 460.
    ASSERT_EQ(view->contentSize().height, 480);

    // Without pinning, a scroll moves nothing.
    view->setContentOffset({0, 100});
    EXPECT_EQ(y(header, 0), 0);
    EXPECT_EQ(y(footer, 0), 220);

    layout->sectionHeadersPinToVisibleBounds = true;
    layout->sectionFootersPinToVisibleBounds = true;
    layout->invalidateLayout();
    struct Case {
        CGFloat offset;
        CGFloat header0, footer0, header1, footer1;
    };
    // A pinned header follows the top edge but stops where its section's footer begins: at offset
    // 210 it is held at 220 - 20 = 200. A pinned footer follows the bottom edge, at offset + 100 -
    // 20, yet never rises above the end of its own header or sinks below its natural place. At
    // offset 0, footer 1 would be at 80 but is held at 260; at 150, footer 0 would be at 230 but
    // rests at 220.
    const std::vector<Case> cases = {
        {0, 0, 80, 240, 260},       // footer 0 at the bottom edge; section 1 wholly below
        {100, 100, 180, 240, 260},  // header 0 held at the top
        {150, 150, 220, 240, 260},  // footer 0 back in its place
        {210, 200, 220, 240, 290},  // header 0 pushed up by its section's end
        {300, 200, 220, 300, 380},
    };
    for (const auto& c : cases) {
        view->setContentOffset({0, c.offset});
        EXPECT_EQ(y(header, 0), c.header0) << c.offset;
        EXPECT_EQ(y(footer, 0), c.footer0) << c.offset;
        EXPECT_EQ(y(header, 1), c.header1) << c.offset;
        EXPECT_EQ(y(footer, 1), c.footer1) << c.offset;
    }
    EXPECT_EQ(layout->invalidateLayoutCount(), 1);  // scrolls lay out again without invalidating
}

TEST_F(CollectionViewTest, headersAndFootersSharingAnIdentifierKeepTheirOwnQueues) {
    class Header : public UICollectionReusableView {};
    class Footer : public UICollectionReusableView {};
    // Takes over the header registration made in SetUp, so the dynamic casts below can tell the
    // two classes apart.
    view->registerSupplementaryClass<Header>(UICollectionElementKindSectionHeader, "head");
    view->registerSupplementaryClass<Footer>(UICollectionElementKindSectionFooter, "head");
    items->counts = {1, 1};
    items->header = Size{0, 20};
    layout->footerReferenceSize = {0, 20};
    // Reads header then footer for each section. A view taken from the other kind's queue, or a
    // missing one, fails its cast and shows up as "?".
    auto kinds = [this] {
        std::vector<std::string> out;
        for (long s = 0; s < 2; ++s) {
            auto h = view->supplementaryView(UICollectionElementKindSectionHeader, IndexPath::forItem(0, s));
            auto f = view->supplementaryView(UICollectionElementKindSectionFooter, IndexPath::forItem(0, s));
            out.push_back(dynamic_cast<Header*>(h.get()) ? "header" : "?");
            out.push_back(dynamic_cast<Footer*>(f.get()) ? "footer" : "?");
        }
        return out;
    };
    const std::vector<std::string> expected = {"header", "footer", "header", "footer"};
    ASSERT_EQ(kinds(), expected);
    auto first = view->supplementaryView(UICollectionElementKindSectionFooter, IndexPath::forItem(0, 0));
    // Both sections take 2 * (20 + 50 + 20) = 180 of the 300 visible, so two headers and two
    // footers are queued under one identifier at the same moment. A queue shared between kinds
    // could hand them out crossed.
    view->reloadData();  // everything goes back to its queue and is dequeued again
    EXPECT_EQ(kinds(), expected);
    EXPECT_EQ(first->prepareForReuseCount(), 1);
}

TEST_F(CollectionViewTest, simulateTapIsTheTapDriver) {
    ASSERT_TRUE(test::simulateTap(*view, IndexPath::forItem(3, 0)));
    EXPECT_EQ(items->log.back(), "didSelect 3");
    // With selection off, the driver reports that the tap did not go through, even though item 1
    // exists.
    view->allowsSelection = false;
    EXPECT_FALSE(test::simulateTap(*view, IndexPath::forItem(1, 0)));
}

TEST(CollectionViewCellTest, contentViewStaysAboveTheBackgroundsWhenOneIsReplaced) {
    auto cell = UIView::make<UICollectionViewCell>(Rect{0, 0, 50, 40});
    auto background = UIView::make(Rect{});
    auto selected = UIView::make(Rect{});
    cell->setBackgroundView(background);
    cell->setSelectedBackgroundView(selected);
    auto content = cell->contentView();
    // Subview order is drawing order, back to front: background, selected background, then
    // content.
    EXPECT_EQ(cell->subviews(), (std::vector<std::shared_ptr<UIView>>{background, selected, content}));
    auto replacement = UIView::make(Rect{});
    cell->setBackgroundView(replacement);
    EXPECT_FALSE(background->superview());
    // The replacement has to take the old view's place at the back; appended at the end, it would
    // cover the content.
    EXPECT_EQ(cell->subviews(), (std::vector<std::shared_ptr<UIView>>{replacement, selected, content}));
    // It was made with an empty rectangle, so this size comes from the cell.
    EXPECT_EQ(replacement->frame(), (Rect{0, 0, 50, 40}));
    // Null removes the background and leaves the order of the other two as it was.
    cell->setBackgroundView(nullptr);
    EXPECT_EQ(cell->subviews(), (std::vector<std::shared_ptr<UIView>>{selected, content}));
}

}  // namespace
}  // namespace pf
