/*
 * Runs the bot store screen against an HTTP server on the loopback address and the real bot
 * library, with time under a virtual clock. A test sets its routes and local bots, starts the
 * server where it needs one, then calls present(), which fills `navigation` and `store`; the
 * helpers that read or tap the screen need both. Taps start downloads, and nothing comes back
 * until the clock is run, so a test can look at the loading state first and at the result after
 * finishDownload(). Results are read from the cells, the alert, the library's directory, the
 * requests the server received and `dismissCalls`, which counts the runs of the store's dismiss
 * block. Registration counts too: a uuid that is not in `registered` ends in an error alert
 * instead of a download.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "DORavuZuzodad/form/NFBCell.hpp"
#include "DORavuZuzodad/rows/NFBStandardRow.hpp"
#include "Merrow/botlib/OVAPIManager.hpp"
#include "Merrow/botlib/OVBotImportManager.hpp"
#include "Merrow/botlib/OVRegisteredBots.hpp"
#include "Merrow/botmodel/MerrowBundle.hpp"
#include "Merrow/botmodel/OVBotServerSettings.hpp"
#include "Merrow/demo/OVBotsStoreViewController.hpp"
#include "NKExtensions/widgets/NKEmptyView.hpp"
#include "NKExtensions/widgets/NKNoBackButtonTitleNavigationController.hpp"
#include "platform/components/ProgressOverlay.hpp"
#include "platform/net/HttpClient.hpp"
#include "platform/render/PangoTextMetrics.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/Excerpt.hpp"
#include "platform/runtime/FileManager.hpp"
#include "platform/runtime/Json.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/net/LoopbackServer.hpp"
#include "platform/testkit/ui/ControllerDrivers.hpp"
#include "platform/testkit/ui/ListDrivers.hpp"
#include "platform/testkit/ui/RenderedText.hpp"
#include "platform/testkit/ui/TextInputDriver.hpp"
#include "platform/testkit/ui/WindowDriver.hpp"
#include "platform/ui/controllers/UIAlertController.hpp"
#include "platform/ui/controllers/UINavigationItem.hpp"
#include "platform/ui/controls/UIVisualEffectView.hpp"
#include "platform/ui/core/UITextField.hpp"
#include "platform/ui/core/UIWindow.hpp"
#include "platform/ui/core/ViewTreeDump.hpp"

namespace {

using Titles = std::vector<std::string>;

// An aggregate, so a test writes {"w", 4, "Weather"} and leaves `id` empty. The same value
// describes a bot file on the server and one in the local library.
struct Bot {
    std::string uuid;
    std::int64_t build;
    std::string name;
    // "<uuid>-<build>" when empty.
    std::string id;

    // {"w", 4, "Weather"} gives "w-4". The bot with uuid " r " passes its own id "r-3", which
    // keeps the blanks of the uuid out of the path of its file.
    std::string fileId() const { return id.empty() ? uuid + "-" + std::to_string(build) : id; }
};

// A bot document with empty element lists.
std::string botDocument(const Bot& bot) {
    // The texts are pasted in without JSON escaping, so a uuid, name or id with a quote, a
    // backslash or a line break would break the document. `build` goes in as a number.
    return R"({"nodes": [], "messages": [], "abTestingStrings": [], "rules": [], "inputs": [],
               "localizedStrings": [], "stringTranslations": [], "apiVersion": 3, "id": ")" +
           bot.fileId() + R"(", "uuid": ")" + bot.uuid + R"(", "build": )" + std::to_string(bot.build) +
           R"(, "name": ")" + bot.name + R"("})";
}

// One entry of the bot server's latest-bots answer.
pf::Object entry(const std::string& uuid, std::int64_t build, const std::string& name,
                 const std::string& description = "About it", std::int64_t version = 1) {
    // `build` is what the store compares with the library, `version` is what the row shows; they
    // are independent. The default avatar text is deliberately no web address, so these rows ask
    // the test server for no picture.
    return pf::Object{{"uuid", uuid},       {"build", build},
                      {"name", name},       {"description", description},
                      {"version", version}, {"avatarUrl", "not an address"}};
}

// The store over a real bot server on 127.0.0.1, presented from the window's root screen with
// the bots directory of the test's sandbox.
class BotsStoreTest : public pf::test::VirtualClockTest {
protected:
    // Everything that reaches beyond one test object (main bundle, HTTP policy, registration
    // query) is set here, before a test makes a request or a store. The window is made key before
    // it gets its root screen, and the clock is run so that a test starts with nothing pending.
    BotsStoreTest() {
        pf::Bundle::setMain(pf::Bundle::inMemory("Host", "com.example.host"));
        pf::HttpClient::shared()->setPolicy({.allowInsecureLoopback = true});
        // One request per connection: no idle keep-alive connection holds up the server's stop.
        server.server().set_keep_alive_max_count(1);
        // The set is looked up at the time of the call, so a test may add a uuid after the server
        // has started, as long as it does so before the download begins.
        OVRegisteredBots::setQuery([this](const std::string& uuid) { return registered.count(uuid) != 0; });
        window->makeKeyAndVisible();
        window->setRootViewController(root);
        clock.runAll();
    }

    // The address is read after start(), once the server runs. Route handlers that put the address
    // into an answer also read it when the request comes in, which is why they can be set up
    // before this call.
    void startServer() {
        server.start();
        OVBotServerSettings::shared()->setUrl(server.baseUrl());
        OVBotServerSettings::shared()->setToken("Tk0123456789abcdefghijklmnopqrstuvwxyzAB");
    }

    // Serves `body` with `status` at GET `path`.
    void serve(const std::string& path, int status, std::string body) {
        // The handler runs long after serve() has returned, so it captures `status` and `body` by
        // value; references to the parameters would dangle.
        server.server().Get(path, [=](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            res.set_content(body, "application/json");
        });
    }

    // The server offers `bot` as the newest build of its uuid: "/bot" names its file, which
    // the server serves too.
    void offer(const Bot& bot) {
        // offer({"w", 4, "Weather"}) maps "w" to "/files/w-4.json" and serves the document there.
        // The map alone answers nothing: a test also needs serveBotRoute() for "/bot" to point to
        // the file. A second offer of the same uuid replaces the first in the map.
        const std::string file = "/files/" + bot.fileId() + ".json";
        offered[bot.uuid] = file;
        serve(file, 200, botDocument(bot));
    }
    void serveBotRoute() {
        // The map is searched on each request, so offer() may come before or after this call. The
        // handler runs on a thread of the server, so `offered` has to be complete before a
        // download starts. A uuid that was not offered gets an empty object, an answer without
        // "url".
        server.server().Get("/bot", [this](const httplib::Request& req, httplib::Response& res) {
            auto it = offered.find(req.get_param_value("botUuid"));
            if (it == offered.end()) {
                res.set_content("{}", "application/json");
                return;
            }
            res.set_content(R"({"url": ")" + server.baseUrl() + it->second + R"("})", "application/json");
        });
    }

    // The library sees the new file once its cache is reloaded, so the reload has to follow the
    // write. ASSERT_TRUE leaves this helper alone: after a failed write the test goes on, without
    // the reload.
    void addLocalBot(const Bot& bot) {
        const auto path = OVBotImportManager::shared()->botsDirectory() / (bot.fileId() + ".json");
        ASSERT_TRUE(pf::FileManager::writeAtomic(path, botDocument(bot)).ok());
        OVBotImportManager::shared()->reloadCache();
    }

    // What the launcher hands to the store: the server's latest bots.
    std::vector<pf::Object> fetchLatestBots() {
        // The callback writes to these locals by reference, so the function must not return before
        // it has run; waiting for `done` sees to that. An error is recorded as a failure and
        // yields an empty list.
        std::optional<std::vector<pf::Object>> bots;
        bool done = false;
        OVAPIManager::shared()->getAllAvailableLastestBotsInfo(
            [&](std::optional<std::vector<pf::Object>> list, std::optional<pf::Error> error) {
                EXPECT_FALSE(error.has_value()) << error->localizedDescription;
                bots = std::move(list);
                done = true;
            });
        EXPECT_TRUE(clock.runUntil([&] { return done; }));
        return bots.value_or(std::vector<pf::Object>{});
    }

    // Makes the store as its creator does and presents it.
    void present(std::vector<pf::Object> botsInfo, bool withDismissBlock = true) {
        // Without `withDismissBlock` the store gets an empty function, the case of a creator that
        // gave none.
        OVBotsStoreViewController::DismissBlock block;
        if (withDismissBlock) {
            block = [this] { ++dismissCalls; };
        }
        navigation = OVBotsStoreViewController::controller(std::move(botsInfo), std::move(block));
        // The creator function returns the navigation controller, with the store as its top
        // screen. If the cast fails, ASSERT_TRUE leaves present() but not the test that called it.
        store = std::dynamic_pointer_cast<OVBotsStoreViewController>(navigation->topViewController());
        ASSERT_TRUE(store);
        root->present(navigation, false);
        clock.runAll();
        // Loading the view and laying out the table here means that the rows exist and their cells
        // can be read or tapped as soon as present() returns.
        store->loadViewIfNeeded();
        store->tableView()->layoutIfNeeded();
    }

    // Null when the row has no cell on screen or the cell is of another class, so callers have to
    // check it or be sure that the row is visible.
    std::shared_ptr<NFBCell> cell(long row) {
        store->tableView()->layoutIfNeeded();
        return std::dynamic_pointer_cast<NFBCell>(
            store->tableView()->cellForRow(pf::IndexPath::forRow(row, 0)));
    }

    // The rows on screen as "title | subtitle", read from their cells' labels.
    std::vector<std::string> shownRows() {
        // A label without text reads as an empty string: a row without title comes out as " |
        // D\nVersion: 2". A row that is scrolled out of view is reported as a failure, so this
        // suits lists that fit the window.
        std::vector<std::string> rows;
        auto table = store->tableView();
        table->layoutIfNeeded();
        for (long row = 0; row < table->numberOfRows(0); ++row) {
            auto shown = cell(row);
            if (!shown) {
                ADD_FAILURE() << "row " << row << " is not on screen";
                continue;
            }
            rows.push_back(shown->nkTitleLabel->text().value_or("") + " | " +
                           shown->nkSubTitleLabel->text().value_or(""));
        }
        return rows;
    }

    // Reads the rows' model instead of their cells, so it also covers rows that are off screen. A
    // row without title gives "(none)", which keeps it apart from one with an empty title. at(0)
    // throws if the list has no section.
    Titles shownTitles() {
        Titles titles;
        for (const auto& row : store->content.at(0)->content) {
            titles.push_back(row->title.value_or("(none)"));
        }
        return titles;
    }

    bool tapRow(long row) {
        store->tableView()->layoutIfNeeded();
        return pf::test::tapRow(*store->tableView(), pf::IndexPath::forRow(row, 0));
    }

    // The alert the store shows, presented by its navigation controller.
    std::shared_ptr<pf::UIAlertController> shownAlert() {
        // Null when nothing is presented or when it is not an alert. The store itself is presented
        // by `root`, so an alert over the store never shows up there. present() must have run, as
        // `navigation` is null before it.
        return std::dynamic_pointer_cast<pf::UIAlertController>(navigation->presentedViewController());
    }

    // The centre of `view` in the window.
    static pf::Point centreOf(const pf::UIView& view) {
        // The centre is taken in the view's own coordinates and then converted; a null target
        // means the window's coordinates, which tapAt expects.
        const pf::Rect b = view.bounds();
        return view.convert(pf::Point{b.midX(), b.midY()}, nullptr);
    }
    // A tap on the alert's action of that title, at the window.
    void tapAction(const std::shared_ptr<pf::UIAlertController>& alert, const std::string& title) {
        // The touch goes to the window at the label's position, so it reaches the action only if
        // the alert is really laid out there. The first label with the title is taken.
        for (const auto& label : alert->actionLabels()) {
            if (label->text() == title) {
                pf::test::tapAt(*window, centreOf(*label));
                return;
            }
        }
        ADD_FAILURE() << "no action " << title;
    }

    // Redeem tapped in the bar at the window, and the main loop's next turn: the alert asking
    // for the uuid, still coming in, its field ready for typing without a tap; none when it
    // did not show.
    std::shared_ptr<pf::UIAlertController> askForAUuidAtTheWindow() {
        // The layout gives the bar item its frame, without which its centre would mean nothing.
        // Idle, not runAll(), is awaited after the tap: the alert's entry is then still under way,
        // and text typed now shows that the field does not wait for the end of the animation.
        window->layoutIfNeeded();
        const auto& barItems = navigation->navigationBar()->rightItemViews();
        if (barItems.size() != 1u) {
            ADD_FAILURE() << "the bar shows " << barItems.size() << " items on its right";
            return nullptr;
        }
        pf::test::tapAt(*window, centreOf(*barItems[0]));
        clock.runUntilIdle();
        return shownAlert();
    }

    // Runs the main loop until the download that a tap or a redeem started has come back.
    void finishDownload() {
        // The overlay has to be visible already when this is called, else the wait ends at once.
        // The clock is then run on for what follows the download, such as the alert. A test that
        // has released `store` waits on `dismissCalls` instead.
        EXPECT_TRUE(clock.runUntil([this] { return !store->downloadOverlay().isVisible(); }));
        clock.runAll();
    }

    // Matches the path without its query, which is kept in `params`. The order of receipt is kept,
    // so back() is the latest request to that path.
    std::vector<pf::test::LoopbackServer::Received> requestsTo(const std::string& path) {
        std::vector<pf::test::LoopbackServer::Received> out;
        for (auto& request : server.received()) {
            if (request.path == path) {
                out.push_back(request);
            }
        }
        return out;
    }

    std::set<std::string> registered;
    // From a bot's uuid to the path of its file on the server, without the server's address, which
    // the "/bot" handler puts in front.
    std::map<std::string, std::string> offered;
    // Declared after `offered`: members are destroyed in reverse order, so the server goes before
    // the map that its handler reads.
    pf::test::LoopbackServer server;
    std::shared_ptr<pf::UIWindow> window = std::make_shared<pf::UIWindow>(pf::Rect{0, 0, 320, 568});
    std::shared_ptr<pf::UIViewController> root = std::make_shared<pf::UIViewController>();
    std::shared_ptr<pf::UINavigationController> navigation;
    std::shared_ptr<OVBotsStoreViewController> store;
    // Adds up over the stores presented in one test; a test that wants to count anew sets it back
    // to 0.
    int dismissCalls = 0;
};

// The server sends Weather, Agenda, Quiz and the rows show Agenda, Quiz, Weather: the fetch sorts
// them, since the store keeps the order it is given, as the test of the failed downloads shows.
// The number shown comes from "version", not "build": Agenda is build 1 and reads "Version: 7". An
// empty description leaves the version line alone, without a blank line before it.
TEST_F(BotsStoreTest, theServersLatestBotsAreListedByNameWithTheirDescriptionAndVersion) {
    server.server().Get("/allLatestBots", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"bots": [
            {"uuid": "w", "build": 4, "name": "Weather", "description": "Forecasts", "version": 2,
             "avatarUrl": ")" +
                            server.baseUrl() +
                            R"(/avatars/w.png"},
            {"uuid": "a", "build": 1, "name": "Agenda", "description": "", "version": 7, "avatarUrl": "x"},
            {"uuid": "q", "build": 2, "name": "Quiz", "description": "Two\nlines", "version": 1,
             "avatarUrl": "file:///q.png"}]})",
                        "application/json");
    });
    // The avatar's address answers 404, so no picture can arrive and the row image checked below
    // is the placeholder.
    serve("/avatars/w.png", 404, "");
    startServer();

    present(fetchLatestBots());

    EXPECT_EQ(store->title(), "Talvane Store");
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_NE(std::dynamic_pointer_cast<NKNoBackButtonTitleNavigationController>(navigation), nullptr);
    EXPECT_EQ(store->tableView()->style(), pf::UITableViewStyle::plain);
    EXPECT_TRUE(store->tableView()->tableFooterView()) << "no separators under the last row";
    EXPECT_EQ(store->tableView()->backgroundView(), nullptr);
    EXPECT_EQ(shownRows(), (std::vector<std::string>{"Agenda | Version: 7", "Quiz | Two\nlines\nVersion: 1",
                                                     "Weather | Forecasts\nVersion: 2"}));
    const std::string dump = pf::ViewTreeDump::dump(*store->tableView());
    EXPECT_NE(dump.find("\"Weather\""), std::string::npos) << dump;
    // The dump writes a line break as a backslash and an n, hence the raw string; the labels
    // themselves, compared above, hold a real line break.
    EXPECT_NE(dump.find(R"("Forecasts\nVersion: 2")"), std::string::npos) << dump;

    for (long i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto row = std::dynamic_pointer_cast<NFBStandardRow>(store->content[0]->content[i]);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->layoutOption, NKFStandardLayout::verticalLayout(true, true));
        ASSERT_TRUE(row->imageAttribute);
        EXPECT_EQ(row->imageAttribute->imageSize, (pf::Size{30, 30}));
        EXPECT_FALSE(row->tag.has_value());
        ASSERT_TRUE(row->image.has_value()) << "the placeholder ships with the framework";
        EXPECT_FALSE(row->image->isEmpty());
        EXPECT_TRUE(row->selectionBlock);
        EXPECT_EQ(cell(i)->accessoryType(), pf::UITableViewCellAccessoryType::none)
            << "selectable rows without a disclosure indicator";
    }
    // Index 2 because of the order by name, although the server sent this entry first.
    auto weather = store->content[0]->content[2];
    ASSERT_TRUE(weather->imageUrl);
    EXPECT_EQ(weather->imageUrl->absoluteString(), server.baseUrl() + "/avatars/w.png");
}

// Closing is left to the creator: the button runs the block, and the store is still presented
// afterwards. The second half repeats the tap on a store made without a block, where it must have
// no effect at all.
TEST_F(BotsStoreTest, theBarHasCloseAndRedeemAndCloseOnlyCallsTheDismissBlock) {
    present({entry("a", 1, "A")});
    auto item = store->navigationItem();
    auto close = item->leftBarButtonItem();
    auto redeem = item->rightBarButtonItem();
    ASSERT_TRUE(close);
    ASSERT_TRUE(redeem);
    EXPECT_EQ(close->systemItem(), pf::UIBarButtonSystemItem::stop);
    EXPECT_EQ(redeem->title(), "Redeem");
    EXPECT_EQ(redeem->style(), pf::UIBarButtonItemStyle::plain);

    ASSERT_TRUE(pf::test::tapBarButtonItem(close));
    clock.runAll();
    EXPECT_EQ(dismissCalls, 1);
    EXPECT_EQ(root->presentedViewController(), navigation) << "the store never closes itself";

    // The first store is still up, so it is taken down before the next is presented, and the
    // counter restarts so that a 0 below speaks for the second store.
    root->dismiss(false);
    clock.runAll();
    dismissCalls = 0;
    present({entry("a", 1, "A")}, false);
    ASSERT_TRUE(pf::test::tapBarButtonItem(store->navigationItem()->leftBarButtonItem()));
    clock.runAll();
    EXPECT_EQ(dismissCalls, 0);
    EXPECT_EQ(root->presentedViewController(), navigation);
}

// An entry is left out when both its uuid and its build equal the library's newest build of that
// uuid. The newest builds here are a 3 and b 5, so "a3 held" and "b5 held" go. Build 1 of a stays
// although the library holds it, since it is not the newest; b 2 stays although it is older; c 5
// shares only the build number with b.
TEST_F(BotsStoreTest, onlyEntriesThatAreNotTheLibrarysNewestBuildOfTheirUuidAreListed) {
    addLocalBot({"a", 1, "A old"});
    addLocalBot({"a", 3, "A"});
    addLocalBot({"b", 5, "B"});

    present({
        entry("a", 3, "a3 held"),
        entry("a", 1, "a1 older than the newest"),
        entry("a", 4, "a4 newer"),
        entry("b", 2, "b2 older"),
        entry("c", 5, "c5 same build as b"),
        entry("b", 5, "b5 held"),
        entry("d", 1, "d1 new bot"),
    });

    EXPECT_EQ(shownTitles(), (Titles{"a1 older than the newest", "a4 newer", "b2 older", "c5 same build as b",
                                     "d1 new bot"}));
    EXPECT_EQ(store->tableView()->backgroundView(), nullptr);
}

TEST_F(BotsStoreTest, anEmptyOrFullyHeldListShowsTheEmptyView) {
    addLocalBot({"a", 2, "A"});
    // Two ways to an empty list: nothing offered, and one entry that equals the newest build held
    // (a 2) and is filtered out. The trace shows 0 or 1 for the case that failed.
    const std::vector<std::vector<pf::Object>> cases = {{}, {entry("a", 2, "A")}};
    for (const auto& botsInfo : cases) {
        SCOPED_TRACE(botsInfo.size());
        present(botsInfo);
        ASSERT_EQ(store->content.size(), 1u) << "one section, empty";
        EXPECT_TRUE(store->content[0]->content.empty());
        EXPECT_EQ(store->tableView()->numberOfRows(0), 0);
        auto empty = std::dynamic_pointer_cast<NKEmptyView>(store->tableView()->backgroundView());
        ASSERT_TRUE(empty);
        EXPECT_EQ(empty->titleStr(), "No new bots available");
        EXPECT_FALSE(empty->subtitleStr());
        EXPECT_FALSE(empty->additionnalStr());
        EXPECT_FALSE(empty->actionTitle());
        EXPECT_FALSE(empty->progressIndicator());
        store->tableView()->layoutIfNeeded();
        const std::string dump = pf::ViewTreeDump::dump(*empty);
        EXPECT_NE(dump.find("\"No new bots available\""), std::string::npos) << dump;
    }
}

// A field of the wrong type counts as missing: the number 5 as name gives no title, the number 7
// as avatar gives no image address. With neither description nor version there is no subtitle, not
// an empty one. A row is still made for each of the three entries, even the one without uuid.
TEST_F(BotsStoreTest, entriesWithMissingOrMistypedFieldsStillGetARowWithWhatIsThere) {
    present({
        pf::Object{{"uuid", "n"}, {"build", 1}, {"name", 5}, {"description", "D"}, {"version", 2}},
        pf::Object{{"uuid", "m"}, {"name", "No details"}},
        pf::Object{{"name", "No uuid"}, {"build", "2"}, {"version", 3}, {"avatarUrl", 7}},
    });

    EXPECT_EQ(shownRows(),
              (std::vector<std::string>{" | D\nVersion: 2", "No details | ", "No uuid | Version: 3"}));
    EXPECT_FALSE(store->content[0]->content[0]->title.has_value());
    EXPECT_FALSE(store->content[0]->content[1]->subtitle.has_value());
    EXPECT_FALSE(store->content[0]->content[2]->imageUrl.has_value());

    // A tap on the row without uuid downloads nothing.
    startServer();
    // The server runs, so that a request sent by mistake would be recorded. The overlay is checked
    // before the clock moves, which shows that the download was not even begun.
    ASSERT_TRUE(tapRow(2));
    EXPECT_FALSE(store->downloadOverlay().isVisible());
    clock.runAll();
    EXPECT_FALSE(shownAlert());
    EXPECT_TRUE(server.received().empty());
}

TEST_F(BotsStoreTest, aTapDownloadsTheBotIntoTheBotsDirectoryUnderTheOverlayThenCallsTheDismissBlock) {
    serveBotRoute();
    offer({"w", 4, "Weather"});
    startServer();
    // Without this the tap would end in the "is not registered" alert.
    registered.insert("w");
    // An older build is held, so the entry with build 4 stays listed and the update check has a
    // build to report: `currentLatestBotBuild` is "2" below.
    addLocalBot({"w", 2, "Weather"});
    present({entry("w", 4, "Weather"), entry("z", 1, "Zoo")});

    ASSERT_TRUE(tapRow(0));

    // The store's spinner covers its list, under its bar; the window's own is not shown.
    const pf::ProgressOverlay& overlay = store->downloadOverlay();
    // Visible right after the tap, before the clock has run, so a user never sees an unresponsive
    // list.
    ASSERT_TRUE(overlay.isVisible()) << "loading";
    EXPECT_EQ(overlay.overlayView()->superview(), navigation->view());
    // Later subviews lie on top: the overlay covers the store's view, while the navigation bar
    // stays above it.
    EXPECT_EQ(navigation->view()->subviews(),
              (std::vector<std::shared_ptr<pf::UIView>>{store->view(), overlay.overlayView(),
                                                        navigation->navigationBar(), navigation->toolbar()}));
    EXPECT_FALSE(pf::ProgressOverlay::shared()->isVisible());
    EXPECT_EQ(dismissCalls, 0);
    finishDownload();

    EXPECT_FALSE(overlay.isVisible());
    EXPECT_EQ(overlay.overlayView(), nullptr);
    EXPECT_EQ(dismissCalls, 1);
    EXPECT_FALSE(shownAlert());
    auto bot = OVBotImportManager::shared()->botForUuid("w");
    ASSERT_TRUE(bot);
    EXPECT_EQ(bot->build, 4);
    // The library names the file itself, "w_4.json", whatever the server called it; there it is
    // "w-4.json".
    EXPECT_TRUE(std::filesystem::exists(OVBotImportManager::shared()->botsDirectory() / "w_4.json"));
    auto requests = requestsTo("/bot");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].params.find("botUuid")->second, "w");
    EXPECT_EQ(requests[0].params.find("currentLatestBotBuild")->second, "2");
    EXPECT_EQ(requests[0].params.count("majorVersion"), 0u) << "any major version";
    // Build 4 is now the newest held and would be filtered out of a new list, yet its row is still
    // there.
    EXPECT_EQ(shownTitles(), (Titles{"Weather", "Zoo"})) << "the list is built once";
}

TEST_F(BotsStoreTest, aFailedDownloadShowsTheErrorsTextAndLeavesTheStoreAsItWas) {
    server.server().Get("/bot", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string uuid = req.get_param_value("botUuid");
        if (uuid == "down") {
            res.status = 503;
            res.set_content("Bot server under maintenance", "text/plain");
        } else if (uuid == "badurl") {
            res.set_content(R"({"url": "::not a url::"})", "application/json");
        } else {
            res.set_content(R"({"url": ")" + server.baseUrl() + R"(/files/junk.json"})", "application/json");
        }
    });
    serve("/files/junk.json", 200, R"({"not": "a bot"})");
    startServer();
    // "stranger" is left out, so its error comes from the registration check. The other three get
    // past it and fail at a later step each: the answer's status, the address in it, the contents
    // of the file.
    registered = {"down", "badurl", "junk"};
    // How each message starts: the bot library's tests hold the whole texts.
    struct Case {
        std::string uuid;
        std::string message;
    } cases[] = {
        {"stranger", "This bot uuid \"stranger\" is not registered: the host registers it with "},
        {"down", "The bot server " + server.baseUrl() +
                     " answered its update check (/bot) with status 503 and the body \"Bot server under "
                     "maintenance\": "},
        {"badurl",
         "Invalid url provided! The bot server " + server.baseUrl() +
             " answered its update check (/bot) with the \"url\" \"::not a url::\", which is not an "
             "address: "},
        {"junk",
         "An unknown error occurred! The address " + server.baseUrl() +
             "/files/junk.json answered the download of the bot file for \"junk\" with status 200 and the "
             "body \"{\"not\": \"a bot\"}\", which is not a bot document ("},
    };
    std::vector<pf::Object> botsInfo;
    for (const auto& c : cases) {
        botsInfo.push_back(entry(c.uuid, 1, c.uuid));
    }
    present(botsInfo);

    // The store keeps the order of the entries it was given, so row i belongs to case i. One store
    // serves the four cases, which also shows that a failure leaves it usable.
    for (long i = 0; i < static_cast<long>(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].uuid);
        ASSERT_TRUE(tapRow(i));
        finishDownload();

        auto alert = shownAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), "The bot \"" + cases[i].uuid + "\" was not downloaded")
            << "it names the bot it is about";
        EXPECT_TRUE(alert->message().value_or("").starts_with(cases[i].message))
            << alert->message().value_or("");
        ASSERT_EQ(alert->actions().size(), 1u);
        EXPECT_EQ(alert->actions()[0]->title(), "OK");
        EXPECT_FALSE(store->downloadOverlay().isVisible());
        EXPECT_EQ(dismissCalls, 0);
        EXPECT_EQ(root->presentedViewController(), navigation) << "the store stays open";
        EXPECT_EQ(shownTitles(), (Titles{"stranger", "down", "badurl", "junk"}));
        EXPECT_FALSE(OVBotImportManager::shared()->botForUuid(cases[i].uuid));
        // The alert has to go before the next round, so that the one found there belongs to the
        // next bot.
        pf::test::tapAlertAction(alert, "OK");
        clock.runAll();
        EXPECT_FALSE(shownAlert());
    }
    // The junk file was received with status 200, but nothing of it is kept on disk.
    EXPECT_TRUE(std::filesystem::is_empty(OVBotImportManager::shared()->botsDirectory()));
}

// The uuid has a blank on both sides and is registered and offered in just that form. If any step
// trimmed it, the registration check or the "/bot" lookup would miss it and the dismiss block
// would not run.
TEST_F(BotsStoreTest, redeemAsksForAUuidAndDownloadsItAsTyped) {
    serveBotRoute();
    offer({" r ", 3, "Redeemed", "r-3"});
    startServer();
    registered.insert(" r ");
    present({});

    ASSERT_TRUE(pf::test::tapBarButtonItem(store->navigationItem()->rightBarButtonItem()));
    auto alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Download a new bot");
    EXPECT_EQ(alert->message(), "You're about to download a new bot.\nPlease enter its UUID.");
    ASSERT_EQ(alert->textFields().size(), 1u);
    auto field = alert->textFields()[0];
    EXPECT_EQ(field->placeholder(), "Bot UUID");
    EXPECT_EQ(field->text(), "");
    // The field has the keyboard once the alert shows: the uuid is typed at once.
    clock.runUntilIdle();
    EXPECT_TRUE(field->isFirstResponder());
    ASSERT_TRUE(pf::test::typeText(*window, " r "));
    EXPECT_EQ(field->text(), " r ");
    pf::test::tapAlertAction(alert, "OK");

    EXPECT_TRUE(store->downloadOverlay().isVisible());
    finishDownload();
    EXPECT_EQ(dismissCalls, 1);
    auto requests = requestsTo("/bot");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].params.find("botUuid")->second, " r ") << "blanks are sent as typed";
    ASSERT_TRUE(OVBotImportManager::shared()->botForUuid(" r "));
}

TEST_F(BotsStoreTest, redeemWithAnEmptyTextOrCancelDoesNothingButBlanksAloneAreAUuid) {
    startServer();
    present({});
    // Without `typed` the field is left as it came up, empty. The ASSERTs leave the lambda alone,
    // so a failure in it does not stop the test.
    auto redeem = [&](const std::optional<std::string>& typed, const std::string& button) {
        ASSERT_TRUE(pf::test::tapBarButtonItem(store->navigationItem()->rightBarButtonItem()));
        auto alert = shownAlert();
        ASSERT_TRUE(alert);
        if (typed) {
            alert->textFields()[0]->setText(*typed);
        }
        pf::test::tapAlertAction(alert, button);
        clock.runAll();
    };

    redeem(std::nullopt, "OK");
    redeem(std::string("abc"), "Cancel");
    EXPECT_FALSE(store->downloadOverlay().isVisible());
    EXPECT_FALSE(shownAlert());
    EXPECT_TRUE(server.received().empty());

    // Two blanks are not an empty text. The uuid is not registered, so the alert is the sign that
    // a download was attempted; "OK" on the empty field above brought none.
    redeem(std::string("  "), "OK");
    auto alert = shownAlert();
    ASSERT_TRUE(alert) << "a text of blanks starts a download";
    EXPECT_TRUE(alert->message().value_or("").starts_with("This bot uuid \"  \" is not registered: "))
        << alert->message().value_or("");
    EXPECT_EQ(dismissCalls, 0);
}

// A long text pasted as the uuid, over several lines, is quoted as an excerpt on one line: the
// error's alert shows its whole message within the screen, and its OK closes it. Driven by taps
// and the keyboard at the window.
TEST_F(BotsStoreTest, redeemWithALongPastedTextQuotesAnExcerptInItsAlert) {
    startServer();
    present({});
    std::string pasted;
    // 200 lines of 17 fixed characters, one to three digits and a line break: 3600 + 10 + 180 +
    // 300 = 4090 characters in all.
    for (int line = 0; line < 200; ++line) {
        pasted += "0123456789abcdef-" + std::to_string(line) + "\n";
    }

    auto ask = askForAUuidAtTheWindow();
    ASSERT_TRUE(ask);
    ASSERT_TRUE(pf::test::typeText(*window, pasted));
    EXPECT_EQ(ask->textFields()[0]->text(), pasted);
    tapAction(ask, "OK");
    clock.runAll();

    auto alert = shownAlert();
    ASSERT_TRUE(alert);
    // Of the 4090 characters the message quotes the first two lines, cut with an ellipsis, and the
    // line break between them appears as a backslash and an n. The text is written out here, and
    // the next check ties it to pf::quotedExcerpt, so a change in either shows.
    EXPECT_EQ(
        alert->message(),
        "This bot uuid \"0123456789abcdef-0\\n0123456789abcdef-1…\" is not registered: the host registers "
        "it with OVManager::shared()->registerBot() before a conversation of it is created or restarted.");
    EXPECT_TRUE(alert->message().value_or("").starts_with("This bot uuid " + pf::quotedExcerpt(pasted) +
                                                          " is not registered: "));
    EXPECT_TRUE(server.received().empty());
    window->layoutIfNeeded();
    // The message shows whole, without scrolling, in a panel within the window.
    auto area = alert->textArea();
    // Content no taller than its frame means nothing to scroll; the 0.01 allows for rounding in
    // the layout.
    EXPECT_LE(area->contentSize().height, area->frame().height() + 0.01);
    auto panel = alert->effectView();
    const pf::Rect box = panel->convert(panel->bounds(), nullptr);
    EXPECT_GE(box.minY(), 0);
    EXPECT_LE(box.maxY(), window->bounds().height());
    // The window is 568 points high, so the panel has to stay under 284, which a message with the
    // whole pasted text would not.
    EXPECT_LT(box.height(), window->bounds().height() / 2);

    tapAction(alert, "OK");
    clock.runAll();
    EXPECT_FALSE(shownAlert());
    EXPECT_EQ(dismissCalls, 0);
}

// A uuid typed with a typo is fixed where it stands, the caret put there by a tap in the field
// or moved there by the keys, and the bot downloaded is the one the fixed uuid names.
TEST_F(BotsStoreTest, aTypoInTheRedeemedUuidIsFixedWhereItStands) {
    // `expected` is the field's text with a bar where the caret ends up; without the bar it is the
    // uuid that has to be downloaded.
    struct Case {
        std::string typed;
        std::vector<std::string> steps;
        std::string expected;
    };
    // In the second case five steps left from the end of the 8 characters put the caret at 3,
    // backspace takes the "d" and "c" replaces it. In the last, the caret goes from 4 to 5, "6"
    // makes "bot-767", and after "end" the "5" makes "bot-7675".
    const std::vector<Case> cases = {
        {"ab-123", {"caret 2", "type c"}, "abc|-123"},
        {"abd-1234", {"left", "left", "left", "left", "left", "backspace", "type c"}, "abc|-1234"},
        {"xbot-9", {"home", "delete"}, "|bot-9"},
        {"bot-77", {"caret 4", "right", "type 6", "end", "type 5"}, "bot-7675|"},
    };
    serveBotRoute();
    for (const Case& c : cases) {
        // The fixed uuids are registered and offered, the mistyped ones are not, so a text sent
        // uncorrected could not end in a download.
        std::string uuid = c.expected;
        uuid.erase(uuid.find('|'), 1);
        offer({uuid, 3, "Fixed"});
        registered.insert(uuid);
    }
    startServer();
    // Measured as drawn: the taps aim at the glyphs in the window's picture.
    pf::TextMetrics::install(std::make_shared<pf::PangoTextMetrics>());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        present({});
        auto ask = askForAUuidAtTheWindow();
        ASSERT_TRUE(ask);
        auto field = ask->textFields()[0];
        ASSERT_TRUE(pf::test::typeText(*window, c.typed));
        // The alert shown as a person sees it, once it has come in.
        clock.runAll();
        pf::test::play(*window, c.steps, field.get());
        EXPECT_TRUE(pf::test::caretStandsAt(*window, *field, c.expected));
        tapAction(ask, "OK");
        finishDownload();
        // The requests add up over the cases, so the last one belongs to this case.
        const auto requests = requestsTo("/bot");
        ASSERT_FALSE(requests.empty());
        std::string uuid = c.expected;
        uuid.erase(uuid.find('|'), 1);
        EXPECT_EQ(requests.back().params.find("botUuid")->second, uuid);
        EXPECT_TRUE(OVBotImportManager::shared()->botForUuid(uuid));
        // Takes this store down so that the next case presents its own from a free root screen.
        root->dismiss(false);
        clock.runAll();
    }
    // One successful download for each of the four cases; the counter is not reset between them.
    EXPECT_EQ(dismissCalls, 4);
}

// The store is gone before its download ends: the download still completes, and its success
// still reaches the store's creator through the dismiss block it gave.
TEST_F(BotsStoreTest, aDownloadEndingAfterATappedStoreIsGoneStillCallsItsDismissBlock) {
    serveBotRoute();
    offer({"w", 4, "Weather"});
    startServer();
    registered.insert("w");
    present({entry("w", 4, "Weather")});
    // Watches the store without keeping it alive, so the test can tell whether the running
    // download does.
    std::weak_ptr<OVBotsStoreViewController> weakStore = store;

    ASSERT_TRUE(tapRow(0));
    root->dismiss(false);
    clock.runAll();
    // With the screen dismissed, these are the test's own last references. That the store then
    // expires shows that a download started by a tap does not hold it, unlike one started by a
    // redeem.
    navigation.reset();
    store.reset();
    ASSERT_TRUE(weakStore.expired());

    // finishDownload() cannot be used here, since it asks the store for its overlay and `store` is
    // null by now.
    EXPECT_TRUE(clock.runUntil([this] { return dismissCalls == 1; }));
    clock.runAll();
    EXPECT_EQ(dismissCalls, 1);
    EXPECT_EQ(requestsTo("/files/w-4.json").size(), 1u);
    EXPECT_TRUE(OVBotImportManager::shared()->botForUuid("w")) << "the download itself completes";
    EXPECT_FALSE(root->presentedViewController()) << "no alert";
}

// The counterpart of the test before: the same early dismissal, but the download is started
// through the redeem alert, and the store lives until it ends. The dismiss block runs once in
// both.
TEST_F(BotsStoreTest, aRedeemedDownloadKeepsTheStoreUntilItEnds) {
    serveBotRoute();
    offer({"w", 4, "Weather"});
    startServer();
    registered.insert("w");
    present({});
    std::weak_ptr<OVBotsStoreViewController> weakStore = store;

    ASSERT_TRUE(pf::test::tapBarButtonItem(store->navigationItem()->rightBarButtonItem()));
    auto alert = shownAlert();
    ASSERT_TRUE(alert);
    alert->textFields()[0]->setText(std::string("w"));
    pf::test::tapAlertAction(alert, "OK");
    // The test lets go of the alert too, so that its own reference cannot be what keeps the store
    // alive below.
    alert.reset();
    root->dismiss(false);
    clock.runAll();
    navigation.reset();
    store.reset();
    EXPECT_FALSE(weakStore.expired()) << "the download holds the store";

    EXPECT_TRUE(clock.runUntil([this] { return dismissCalls == 1; }));
    clock.runAll();
    EXPECT_EQ(dismissCalls, 1);
    EXPECT_TRUE(weakStore.expired()) << "and lets it go afterwards";
}

}  // namespace
