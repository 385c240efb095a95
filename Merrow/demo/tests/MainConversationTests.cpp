#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "DORavuZuzodad/choice/NFBNoteViewController.hpp"
#include "DORavuZuzodad/form/NFBCell.hpp"
#include "DORavuZuzodad/rows/NFBStandardRow.hpp"
#include "Merrow/botlib/OVBotImportManager.hpp"
#include "Merrow/botmodel/MerrowBundle.hpp"
#include "Merrow/botmodel/OVBotServerSettings.hpp"
#include "Merrow/demo/OVBotsStoreViewController.hpp"
#include "Merrow/demo/OVMainConversationController.hpp"
#include "Merrow/engine/OVManager.hpp"
#include "Merrow/sdkapi/OVConversationScreenFactory.hpp"
#include "Merrow/storemodel/OVChatConversation.hpp"
#include "Merrow/storemodel/WorkflowManager.hpp"
#include "platform/components/ProgressOverlay.hpp"
#include "platform/gfx/TextMetrics.hpp"
#include "platform/net/HttpClient.hpp"
#include "platform/render/PangoTextMetrics.hpp"
#include "platform/render/ViewRenderer.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/DispatchQueue.hpp"
#include "platform/runtime/FileManager.hpp"
#include "platform/runtime/Json.hpp"
#include "platform/runtime/Logger.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/runtime/NotificationCenter.hpp"
#include "platform/runtime/UserDefaults.hpp"
#include "platform/store/StoreProvider.hpp"
#include "platform/testkit/CaptureSinks.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/images/CraftedImages.hpp"
#include "platform/testkit/net/HeldAnswers.hpp"
#include "platform/testkit/net/LoopbackServer.hpp"
#include "platform/testkit/ui/ControllerDrivers.hpp"
#include "platform/testkit/ui/ListDrivers.hpp"
#include "platform/testkit/ui/PixelChecks.hpp"
#include "platform/testkit/ui/WindowDriver.hpp"
#include "platform/ui/controllers/UIAlertController.hpp"
#include "platform/ui/controllers/UINavigationController.hpp"
#include "platform/ui/controllers/UINavigationItem.hpp"
#include "platform/ui/controls/UIActivityIndicatorView.hpp"
#include "platform/ui/core/UITextField.hpp"
#include "platform/ui/core/UIWindow.hpp"
#include "platform/ui/core/ViewTreeDump.hpp"
#include "platform/ui/lists/UISwipeActionsConfiguration.hpp"

// The conversation screen as the launcher sees it: a view controller that knows its
// conversation.
class OVChatMessageViewController : public pf::UIViewController {
public:
    std::string conversationId;
};

namespace {

using Rows = std::vector<std::string>;

struct LibraryBot {
    std::optional<std::string> uuid;
    std::int64_t build;
    std::string name;
    std::optional<std::string> comment;
    std::optional<std::string> avatarUrl;
};

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// A bot document with empty element lists.
std::string mainConversationBotDocument(const LibraryBot& bot) {
    std::string document = R"({"nodes": [], "messages": [], "abTestingStrings": [], "rules": [], "inputs": [],
        "localizedStrings": [], "stringTranslations": [], "apiVersion": 3, "id": ")" +
                           bot.uuid.value_or("none") + "-" + std::to_string(bot.build) + R"(", "build": )" +
                           std::to_string(bot.build) + R"(, "name": )" + quoted(bot.name);
    if (bot.uuid) {
        document += ", \"uuid\": " + quoted(*bot.uuid);
    }
    if (bot.comment) {
        document += ", \"comment\": " + quoted(*bot.comment);
    }
    if (bot.avatarUrl) {
        document += ", \"avatarUrl\": " + quoted(*bot.avatarUrl);
    }
    return document + "}";
}

// A picture still coming from a slow server: the server holds its answer until the test lets it
// go, at the latest when this object goes, so that the server can stop.
class HeldPicture {
public:
    explicit HeldPicture(std::string bytes) : m_bytes(std::move(bytes)) {}
    ~HeldPicture() { letGo(); }
    HeldPicture(const HeldPicture&) = delete;
    HeldPicture& operator=(const HeldPicture&) = delete;

    // The server's handler of the picture's address.
    httplib::Server::Handler handler() const {
        return [state = m_state, bytes = m_bytes](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(state->mutex);
            ++state->asked;
            // The test waits on the main loop, which looks at what it waits for after each turn.
            pf::post([] {});
            state->changed.wait(lock, [&] { return state->letGo; });
            res.set_content(bytes, "image/png");
        };
    }
    int asked() const {
        std::lock_guard lock(m_state->mutex);
        return m_state->asked;
    }
    void letGo() {
        {
            std::lock_guard lock(m_state->mutex);
            m_state->letGo = true;
        }
        m_state->changed.notify_all();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool letGo = false;
        int asked = 0;
    };
    const std::string m_bytes;
    const std::shared_ptr<State> m_state = std::make_shared<State>();
};

// The launcher at the root of a navigation controller in the key window, over an in-memory
// engine store and the bots directory of the test's sandbox.
class MainConversationTest : public pf::test::VirtualClockTest {
protected:
    MainConversationTest() {
        pf::StoreProvider::shared()->setConfiguration(pf::StoreConfiguration::inMemory(
            "demo-tests", ov::workflowManagerVersion, ov::workflowManagerSchema()));
        pf::Bundle::setMain(host);
        EXPECT_TRUE(OVManager::shared()->initialize({}, false).ok());
        pf::HttpClient::shared()->setPolicy({.allowInsecureLoopback = true});
        server.server().set_keep_alive_max_count(1);
        window->makeKeyAndVisible();
    }

    void addLocalBot(const LibraryBot& bot) {
        const auto path = OVBotImportManager::shared()->botsDirectory() /
                          (bot.uuid.value_or("none") + "-" + std::to_string(bot.build) + ".json");
        ASSERT_TRUE(pf::FileManager::writeAtomic(path, mainConversationBotDocument(bot)).ok());
        OVBotImportManager::shared()->reloadCache();
    }

    // Registers the bots as available from the library.
    void registerBots(std::initializer_list<std::string> uuids) {
        for (const auto& uuid : uuids) {
            OVManager::shared()->registeredBots().insert_or_assign(
                uuid, OVBotFetchingStrategy::offline(uuid + ".json"));
        }
    }

    void start() {
        launcher = OVMainConversationController::controller();
        navigation = std::make_shared<pf::UINavigationController>(
            std::static_pointer_cast<pf::UIViewController>(launcher));
        window->setRootViewController(navigation);
        clock.runAll();
        launcher->tableView()->layoutIfNeeded();
    }

    // The rows of each section as "title | subtitle".
    std::vector<Rows> shown() {
        std::vector<Rows> sections;
        for (const auto& section : launcher->content) {
            Rows rows;
            for (const auto& row : section->content) {
                rows.push_back(row->title.value_or("(none)") + " | " + row->subtitle.value_or("(none)"));
            }
            sections.push_back(rows);
        }
        return sections;
    }

    std::shared_ptr<pf::UIBarButtonItem> barItem(std::size_t index) {
        const auto& items = launcher->navigationItem()->rightBarButtonItems;
        return index < items.size() ? items[index] : nullptr;
    }

    bool tapRow(long section, long row) {
        launcher->tableView()->layoutIfNeeded();
        return pf::test::tapRow(*launcher->tableView(), pf::IndexPath::forRow(row, section));
    }

    std::shared_ptr<pf::UIAlertController> shownAlert() {
        return std::dynamic_pointer_cast<pf::UIAlertController>(navigation->presentedViewController());
    }

    // Conversations stored for `botUuid`.
    std::vector<std::string> conversationsOf(const std::string& botUuid) {
        std::vector<std::string> ids;
        auto store = OVManager::defaultStore();
        for (const auto& conversation : store->objects<OVChatConversation>().toVector()) {
            if (conversation->botUuid() == botUuid) {
                ids.push_back(conversation->id());
            }
        }
        return ids;
    }

    // The view's centre in window points.
    static pf::Point centreInWindow(const pf::UIView& view) {
        const pf::Rect frame = view.convert(view.bounds(), nullptr);
        return {frame.midX(), frame.midY()};
    }

    // At the window: taps the bar's right item `index`, the items counted from the right (0: the
    // store's "+", 1: the history, 2: the editor's "{}"); false when the bar does not show three.
    bool tapRightItemAtTheWindow(std::size_t index) {
        window->layoutIfNeeded();
        const auto& items = navigation->navigationBar()->rightItemViews();
        if (items.size() != 3u) {
            ADD_FAILURE() << "the bar shows " << items.size() << " right items";
            return false;
        }
        pf::test::tapAt(*window, centreInWindow(*items[index]));
        return true;
    }

    // At the window: taps the "{}" bar button; the editor, or none when it did not open.
    std::shared_ptr<NFBNoteViewController> openEditorAtTheWindow() {
        if (!tapRightItemAtTheWindow(2)) {
            return nullptr;
        }
        clock.runAll();
        auto editor = std::dynamic_pointer_cast<NFBNoteViewController>(navigation->topViewController());
        if (!editor) {
            ADD_FAILURE() << "no editor";
        }
        return editor;
    }

    // At the window: taps the store's "+" and waits for the server's list; the store shown, or
    // none when it did not open.
    std::shared_ptr<OVBotsStoreViewController> openStoreAtTheWindow() {
        if (!tapRightItemAtTheWindow(0)) {
            return nullptr;
        }
        if (!clock.runUntil([&] { return navigation->presentedViewController() != nullptr; })) {
            ADD_FAILURE() << "no store";
            return nullptr;
        }
        clock.runAll();
        auto storeNavigation =
            std::dynamic_pointer_cast<pf::UINavigationController>(navigation->presentedViewController());
        auto store =
            storeNavigation
                ? std::dynamic_pointer_cast<OVBotsStoreViewController>(storeNavigation->topViewController())
                : nullptr;
        if (!store) {
            ADD_FAILURE() << "no store";
        }
        return store;
    }

    // At the window: taps the store's row of that title; false when the store lists none.
    bool tapStoreRowAtTheWindow(OVBotsStoreViewController& store, const std::string& title) {
        const auto& rows = store.content.at(0)->content;
        for (std::size_t row = 0; row < rows.size(); ++row) {
            if (rows[row]->title != title) {
                continue;
            }
            window->layoutIfNeeded();
            auto cell = store.tableView()->cellForRow(pf::IndexPath::forRow(static_cast<long>(row), 0));
            if (!cell) {
                return false;
            }
            pf::test::tapAt(*window, centreInWindow(*cell));
            return true;
        }
        return false;
    }

    // At the window: taps the bar's back button.
    void tapBackAtTheWindow() {
        window->layoutIfNeeded();
        pf::test::tapAt(*window, centreInWindow(*navigation->navigationBar()->backButton()));
        clock.runAll();
    }

    // At the window: opens the editor, puts `text` in place of its text with the keyboard and
    // taps back; the editor, or none when it did not open.
    std::shared_ptr<NFBNoteViewController> editAtTheWindow(const std::string& text) {
        auto editor = openEditorAtTheWindow();
        if (!editor) {
            return nullptr;
        }
        window->layoutIfNeeded();
        // Below the text, the caret goes to its end; the old text is erased key by key.
        const pf::Rect field = editor->textView->convert(editor->textView->bounds(), nullptr);
        pf::test::tapAt(*window, {field.midX(), field.maxY() - 10});
        const std::string old = editor->textView->text();
        const auto characters =
            std::count_if(old.begin(), old.end(), [](char c) { return (c & 0xC0) != 0x80; });
        for (long i = 0; i < characters; ++i) {
            pf::test::pressKey(*window, pf::UIKey::backspace);
        }
        EXPECT_EQ(editor->textView->text(), "");
        EXPECT_TRUE(pf::test::typeText(*window, text));
        tapBackAtTheWindow();
        return editor;
    }

    // The message of the alert shown over the launcher, which OK then closes; none without one.
    std::optional<std::string> closeAlert() {
        auto alert = shownAlert();
        if (!alert) {
            return std::nullopt;
        }
        EXPECT_FALSE(alert->title());
        const auto message = alert->message();
        EXPECT_TRUE(pf::test::tapAlertAction(alert, "OK"));
        clock.runAll();
        return message.value_or("(no message)");
    }

    std::optional<std::string> savedText(const char* key) {
        auto value = pf::UserDefaults::standard()->value(key);
        return value ? value->asString() : std::nullopt;
    }

    // Taps the first row, which opens a conversation, and gives the entries (key, formatted
    // value) of that new conversation's context.
    std::map<std::string, std::string> openAndReadContext(const std::string& botUuid) {
        const auto before = conversationsOf(botUuid);
        EXPECT_TRUE(tapRow(0, 0));
        clock.runAll();
        // This test's entry point makes no screen: the launcher says so.
        if (auto alert = shownAlert()) {
            pf::test::tapAlertAction(alert, "OK");
            clock.runAll();
        }
        for (const auto& id : conversationsOf(botUuid)) {
            if (std::find(before.begin(), before.end(), id) == before.end()) {
                std::map<std::string, std::string> entries;
                for (const auto& entry : OVManager::shared()->getChatConversation(id)->botContextObjects()) {
                    entries[entry.key()] = entry.formattedValue().value_or("");
                }
                return entries;
            }
        }
        ADD_FAILURE() << "no conversation was opened";
        return {};
    }

    // The colour at the middle of `cell`'s image in the window's picture at scale 2, which is also
    // written to GoogleTest's temporary folder as <name>.png for a person to look at.
    pf::test::Rgba imageCentre(const NFBCell& cell, const std::string& name) {
        window->layoutIfNeeded();
        auto picture = pf::ViewRenderer::image(*window, 2);
        EXPECT_TRUE(picture);
        if (!picture) {
            return pf::test::Rgba{};
        }
        (void)pf::ViewRenderer::writePNG(*window, ::testing::TempDir() + name + ".png", 2);
        const auto& view = *cell.nkImageView;
        const pf::Rect frame = view.convert(view.bounds(), nullptr);
        return pf::test::pixelAt(*picture, static_cast<int>(frame.midX() * 2),
                                 static_cast<int>(frame.midY() * 2));
    }

    void startServer() {
        server.start();
        OVBotServerSettings::shared()->setUrl(server.baseUrl());
        OVBotServerSettings::shared()->setToken("Tk0123456789abcdefghijklmnopqrstuvwxyzAB");
    }

    std::shared_ptr<pf::Bundle> host = pf::Bundle::inMemory("Host", "com.example.host");
    pf::test::LoopbackServer server;
    std::shared_ptr<pf::UIWindow> window = std::make_shared<pf::UIWindow>(pf::Rect{0, 0, 320, 568});
    std::shared_ptr<OVMainConversationController> launcher;
    std::shared_ptr<pf::UINavigationController> navigation;
};

TEST_F(MainConversationTest, theLauncherListsTheNewestBuildOfEachBotInTheOrderOfTheirFirstBuild) {
    addLocalBot({"A", 1, "Alpha old"});
    addLocalBot({"B", 2, "Beta"});
    addLocalBot({"A", 3, "Alpha"});
    auto made = OVMainConversationController::controller();
    EXPECT_EQ(made->navigationController(), nullptr) << "not wrapped";
    EXPECT_EQ(made->tableView()->style(), pf::UITableViewStyle::grouped);
    EXPECT_FALSE(made->showHistory);
    EXPECT_FALSE(made->currentInitialContext);

    start();
    EXPECT_EQ(launcher->title(), "Merrow Demo");
    EXPECT_EQ(shown(), (std::vector<Rows>{{"Alpha | Version 3", "Beta | Version 2"}}));
    ASSERT_EQ(launcher->bots.size(), 3u);
    EXPECT_EQ(launcher->bots[2]->build, 3) << "all builds, ascending";
    auto cell =
        std::dynamic_pointer_cast<NFBCell>(launcher->tableView()->cellForRow(pf::IndexPath::forRow(1, 0)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->nkTitleLabel->text(), "Beta");
    EXPECT_EQ(cell->nkSubTitleLabel->text(), "Version 2");

    // From right to left: the store, the history and the initial-context editor.
    ASSERT_EQ(launcher->navigationItem()->rightBarButtonItems.size(), 3u);
    EXPECT_EQ(barItem(0)->systemItem(), pf::UIBarButtonSystemItem::add);
    EXPECT_TRUE(barItem(1)->image().has_value()) << "the framework ships historyIcon";
    EXPECT_EQ(barItem(1)->style(), pf::UIBarButtonItemStyle::done);
    EXPECT_EQ(barItem(2)->title(), "{}");
    EXPECT_EQ(barItem(2)->style(), pf::UIBarButtonItemStyle::done);
}

TEST_F(MainConversationTest, theHistoryButtonSwitchesToEveryBuildGroupedByBotAndBack) {
    struct Case {
        std::vector<LibraryBot> library;
        std::vector<Rows> newest;
        std::vector<Rows> history;
    };
    const Case cases[] = {
        {{}, {{}}, {}},
        {{{"A", 1, "A1"}, {"B", 2, "B2"}, {"A", 3, "A3"}},
         {{"A3 | Version 3", "B2 | Version 2"}},
         {{"A1 | Version 1", "A3 | Version 3"}, {"B2 | Version 2"}}},
        // Bots without uuid form one group.
        {{{std::nullopt, 1, "N1"}, {"C", 2, "C2"}, {std::nullopt, 4, "N4"}},
         {{"N4 | Version 4", "C2 | Version 2"}},
         {{"N1 | Version 1", "N4 | Version 4"}, {"C2 | Version 2"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.library.size());
        std::filesystem::remove_all(OVBotImportManager::shared()->botsDirectory());
        for (const auto& bot : c.library) {
            addLocalBot(bot);
        }
        OVBotImportManager::shared()->reloadCache();
        start();
        EXPECT_EQ(shown(), c.newest);
        EXPECT_EQ(launcher->tableView()->numberOfSections(), static_cast<long>(c.newest.size()));

        ASSERT_TRUE(pf::test::tapBarButtonItem(barItem(1)));
        EXPECT_TRUE(launcher->showHistory);
        EXPECT_EQ(shown(), c.history);
        EXPECT_EQ(launcher->tableView()->numberOfSections(), static_cast<long>(c.history.size()));
        EXPECT_EQ(launcher->navigationItem()->rightBarButtonItems.size(), 3u) << "the same buttons";

        ASSERT_TRUE(pf::test::tapBarButtonItem(barItem(1)));
        EXPECT_FALSE(launcher->showHistory);
        EXPECT_EQ(shown(), c.newest);
    }
}

TEST_F(MainConversationTest, aRowShowsTheCommentOverTheVersionWithTheAvatarOverThePlaceholder) {
    struct Case {
        std::optional<std::string> comment;
        std::optional<std::string> avatarUrl;
        std::string subtitle;
        std::optional<std::string> imageUrl;
    };
    const Case cases[] = {
        {std::nullopt, "https://example.com/a.png", "Version 3", "https://example.com/a.png"},
        {"", std::nullopt, "\nVersion 3", std::nullopt},
        {"New greeting", "not a url", "New greeting\nVersion 3", std::nullopt},
    };
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subtitle);
        auto bot = std::make_shared<OVWMBot>();
        bot->uuid = "A";
        bot->name = "Alpha";
        bot->build = 3;
        bot->comment = c.comment;
        bot->avatarUrl = c.avatarUrl;
        auto row = std::dynamic_pointer_cast<NFBStandardRow>(launcher->rowForBot(bot));
        ASSERT_TRUE(row);
        EXPECT_EQ(row->title, "Alpha");
        EXPECT_EQ(row->subtitle, c.subtitle);
        EXPECT_FALSE(row->placeholder);
        EXPECT_EQ(row->tag, "A");
        EXPECT_EQ(row->layoutOption, NKFStandardLayout::verticalLayout(true, true));
        ASSERT_TRUE(row->imageAttribute);
        EXPECT_EQ(row->imageAttribute->imageSize, (pf::Size{30, 30}));
        ASSERT_TRUE(row->image);
        EXPECT_FALSE(row->image->isEmpty());
        EXPECT_EQ(row->imageUrl ? std::optional<std::string>(row->imageUrl->absoluteString()) : std::nullopt,
                  c.imageUrl);
        EXPECT_TRUE(row->selectionBlock);
    }
}

// A bot that the library lists by its identity alone while its file is decoded (a download, at a
// start) shows the placeholder and no comment; once the library delivers the decode, its row gets
// the comment and the bot's picture by itself.
TEST_F(MainConversationTest, aRowWaitingForItsBotsDecodeGetsItsCommentAndPictureOnceItIsDelivered) {
    pf::TextMetrics::install(std::make_shared<pf::PangoTextMetrics>());
    const pf::test::SolidColour green{30, 160, 60, 255};
    const pf::test::Rgba drawnGreen{green.r, green.g, green.b, green.a};
    server.server().Get("/avatar.png", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(pf::test::solidPng(60, 60, green), "image/png");
    });
    startServer();
    OVBotImportManager::shared()->setDecodeQueue(pf::DispatchQueue("test decode"));
    addLocalBot({"W", 2, "Weather", "Forecasts for the week", server.baseUrl() + "/avatar.png"});
    ASSERT_FALSE(OVBotImportManager::shared()->isDecoded("W-2"));
    start();

    auto cell = [&] {
        launcher->tableView()->layoutIfNeeded();
        return std::dynamic_pointer_cast<NFBCell>(
            launcher->tableView()->cellForRow(pf::IndexPath::forRow(0, 0)));
    };
    const auto placeholder = ov::MerrowImage("default_imagePlaceholder");
    ASSERT_TRUE(placeholder);

    ASSERT_TRUE(cell());
    EXPECT_EQ(cell()->nkTitleLabel->text(), "Weather");
    EXPECT_EQ(cell()->nkSubTitleLabel->text(), "Version 2");
    EXPECT_EQ(cell()->nkImageView->image(), placeholder);
    std::string dump = pf::ViewTreeDump::dump(*launcher->tableView());
    EXPECT_NE(dump.find("\"Version 2\""), std::string::npos) << dump;
    EXPECT_EQ(dump.find("Forecasts"), std::string::npos) << dump;
    EXPECT_FALSE(pf::test::near(imageCentre(*cell(), "launcher-decoding"), drawnGreen, 8));
    EXPECT_TRUE(server.received().empty()) << "a bot known by its identity has no picture to load";

    // The decode runs on its queue and is delivered on the main loop: nothing else is done.
    pf::DispatchQueue::drainManualQueues();
    ASSERT_TRUE(clock.runUntil([&] {
        auto shown = cell();
        return shown && shown->nkImageView->image() && shown->nkImageView->image() != placeholder;
    }));
    clock.runAll();
    EXPECT_EQ(cell()->nkTitleLabel->text(), "Weather");
    EXPECT_EQ(cell()->nkSubTitleLabel->text(), "Forecasts for the week\nVersion 2");
    dump = pf::ViewTreeDump::dump(*launcher->tableView());
    EXPECT_NE(dump.find("\"Forecasts for the week\\nVersion 2\""), std::string::npos) << dump;
    EXPECT_EQ(shown(), (std::vector<Rows>{{"Weather | Forecasts for the week\nVersion 2"}}));
    EXPECT_TRUE(pf::test::near(imageCentre(*cell(), "launcher-decoded"), drawnGreen, 8));
}

// Three bots name one avatar in three spellings that the HTTP client reads as one address (the
// host in capitals, a letter outside ASCII escaped or not, a fragment): the rows hand the image
// pipeline that one address, so the picture is downloaded once and every row shows it.
TEST_F(MainConversationTest, oneAvatarWrittenInSeveralSpellingsIsDownloadedOnceForEveryRow) {
    pf::TextMetrics::install(std::make_shared<pf::PangoTextMetrics>());
    const pf::test::SolidColour green{30, 160, 60, 255};
    const pf::test::Rgba drawnGreen{green.r, green.g, green.b, green.a};
    server.server().Get(".*", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(pf::test::solidPng(60, 60, green), "image/png");
    });
    startServer();
    const std::string port = std::to_string(server.port());
    addLocalBot({"A", 1, "Alpha", std::nullopt,
                 "http://localhost:" + port +
                     "/b\xC3\xBC"
                     "cher.png"});
    addLocalBot({"B", 1, "Beta", std::nullopt, "HTTP://LOCALHOST:" + port + "/b%C3%BCcher.png"});
    addLocalBot({"C", 1, "Gamma", std::nullopt,
                 "http://LocalHost:" + port +
                     "/b\xC3\xBC"
                     "cher.png#cover"});
    start();

    auto cell = [&](long row) {
        launcher->tableView()->layoutIfNeeded();
        return std::dynamic_pointer_cast<NFBCell>(
            launcher->tableView()->cellForRow(pf::IndexPath::forRow(row, 0)));
    };
    const auto placeholder = ov::MerrowImage("default_imagePlaceholder");
    ASSERT_TRUE(clock.runUntil([&] {
        for (long row = 0; row < 3; ++row) {
            const auto shown = cell(row);
            if (!shown || !shown->nkImageView->image() || shown->nkImageView->image() == placeholder) {
                return false;
            }
        }
        return true;
    }));
    clock.runAll();
    for (long row = 0; row < 3; ++row) {
        EXPECT_TRUE(pf::test::near(imageCentre(*cell(row), "launcher-one-avatar"), drawnGreen, 8)) << row;
    }
    const auto received = server.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].path,
              "/b\xC3\xBC"
              "cher.png");
}

// A row scrolled away with the wheel while its picture is still coming from a slow server is set
// up for a bot without a picture: once that picture has come (another row that shows it gets it),
// the reused row still shows its own placeholder, in the view and in the window's picture.
TEST_F(MainConversationTest, aRowReusedWhileItsEarlierPictureIsComingShowsItsOwnPicture) {
    pf::TextMetrics::install(std::make_shared<pf::PangoTextMetrics>());
    const pf::test::SolidColour green{30, 160, 60, 255};
    const pf::test::Rgba drawnGreen{green.r, green.g, green.b, green.a};
    HeldPicture tourPicture(pf::test::solidPng(60, 60, green));
    server.server().Get("/tour.png", tourPicture.handler());
    startServer();
    const std::string avatar = server.baseUrl() + "/tour.png";
    // The Tour first; the Survey, further down, shows the same picture; the others have none.
    addLocalBot({"T", 1, "Tour", std::nullopt, avatar});
    for (std::int64_t build = 2; build <= 16; ++build) {
        const std::string name = build == 7 ? "Survey" : "Bot " + std::to_string(build);
        addLocalBot({"B" + std::to_string(build), build, name, std::nullopt,
                     build == 7 ? std::optional<std::string>(avatar) : std::nullopt});
    }
    start();
    const auto placeholder = ov::MerrowImage("default_imagePlaceholder");
    ASSERT_TRUE(placeholder);
    const auto& table = launcher->tableView();
    auto cellAt = [&](long row) {
        table->layoutIfNeeded();
        return std::dynamic_pointer_cast<NFBCell>(table->cellForRow(pf::IndexPath::forRow(row, 0)));
    };
    const auto tourCell = cellAt(0);
    ASSERT_TRUE(tourCell);
    ASSERT_EQ(tourCell->nkTitleLabel->text(), "Tour");
    ASSERT_TRUE(clock.runUntil([&] { return tourPicture.asked() > 0; })) << "the picture was not asked for";

    // The wheel over the list, a notch at a time, until the Tour's row shows another bot within
    // the window.
    const pf::Rect list = table->convert(table->bounds(), nullptr);
    auto reusedFor = [&]() -> std::optional<pf::IndexPath> {
        const auto at = table->indexPath(*tourCell);
        const auto& image = *tourCell->nkImageView;
        const pf::Rect shown = image.convert(image.bounds(), nullptr);
        return at && at->row != 0 && list.contains({shown.midX(), shown.midY()}) ? at : std::nullopt;
    };
    for (int notch = 0; notch < 20 && !reusedFor(); ++notch) {
        ASSERT_TRUE(pf::test::scrollWheel(*window, {list.midX(), list.midY()}, {0, 20}));
        clock.runUntilIdle();
        table->layoutIfNeeded();
    }
    const auto reused = reusedFor();
    ASSERT_TRUE(reused) << "the Tour's row was not reused";
    EXPECT_NE(tourCell->nkTitleLabel->text(), "Tour");
    EXPECT_EQ(tourCell->nkImageView->image(), placeholder);
    const auto surveyCell = cellAt(6);
    ASSERT_TRUE(surveyCell);
    ASSERT_EQ(surveyCell->nkTitleLabel->text(), "Survey");

    // The picture comes: the Survey's row shows it, and the reused row does not.
    tourPicture.letGo();
    ASSERT_TRUE(clock.runUntil([&] {
        const auto& shown = surveyCell->nkImageView->image();
        return shown && shown != placeholder;
    })) << "the picture did not come";
    clock.runAll();
    EXPECT_EQ(table->indexPath(*tourCell), reused);
    EXPECT_EQ(tourCell->nkImageView->image(), placeholder);
    // Nor does any other row that was set up anew while the picture came.
    for (const auto& visible : table->visibleCells()) {
        const auto row = std::dynamic_pointer_cast<NFBCell>(visible);
        ASSERT_TRUE(row);
        if (row != surveyCell) {
            EXPECT_EQ(row->nkImageView->image(), placeholder) << row->nkTitleLabel->text().value_or("");
        }
    }
    EXPECT_TRUE(pf::test::near(imageCentre(*surveyCell, "launcher-reused-row"), drawnGreen, 8));
    EXPECT_FALSE(pf::test::near(imageCentre(*tourCell, "launcher-reused-row"), drawnGreen, 8));
}

// A bot whose decode refuses its file leaves the launcher's list once the decode is delivered.
TEST_F(MainConversationTest, aBotWhoseDecodeRefusesItLeavesTheListByItself) {
    addLocalBot({"A", 1, "Alpha"});
    OVBotImportManager::shared()->setDecodeQueue(pf::DispatchQueue("test decode"));
    std::string broken = mainConversationBotDocument({"B", 1, "Broken"});
    broken.replace(broken.find(R"("nodes": [])"), 11, R"("nodes": [42])");
    ASSERT_TRUE(
        pf::FileManager::writeAtomic(OVBotImportManager::shared()->botsDirectory() / "B-1.json", broken)
            .ok());
    OVBotImportManager::shared()->reloadCache();
    start();
    EXPECT_EQ(shown(), (std::vector<Rows>{{"Alpha | Version 1", "Broken | Version 1"}}));

    pf::DispatchQueue::drainManualQueues();
    clock.runAll();
    EXPECT_EQ(shown(), (std::vector<Rows>{{"Alpha | Version 1"}}));
    EXPECT_EQ(launcher->tableView()->numberOfRows(0), 1);
}

TEST_F(MainConversationTest, openingABotStoresANewConversationAndShowsTheEntryPointsError) {
    addLocalBot({"A", 1, "Alpha"});
    registerBots({"A"});
    std::optional<std::string> earlier;
    OVManager::shared()->createNewChatConversation(
        "A", std::string("A"), {},
        [&](std::optional<std::string> id, std::optional<pf::Error>) { earlier = id; });
    ASSERT_EQ(earlier, "A");
    start();
    pf::test::TraceCapture output;

    ASSERT_TRUE(tapRow(0, 0));
    clock.runAll();

    auto alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(),
              "No conversation screen is available: call ov::installScreens() at start-up.");
    EXPECT_EQ(alert->title(), "The bot \"Alpha\" was not opened") << "it names the bot it is about";
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(alert->actions()[0]->title(), "OK");
    EXPECT_EQ(navigation->viewControllers().size(), 1u) << "nothing pushed";
    auto conversations = conversationsOf("A");
    ASSERT_EQ(conversations.size(), 1u);
    EXPECT_NE(conversations[0], "A") << "the conversation named after the uuid is cleared";
    EXPECT_EQ(output.lines(), (std::vector<std::string>{"open bot: Optional(\"A\")"}));

    pf::test::tapAlertAction(alert, "OK");
    clock.runAll();
    ASSERT_TRUE(tapRow(0, 0));
    clock.runAll();
    EXPECT_EQ(conversationsOf("A").size(), 2u) << "every opening starts a new conversation";
}

TEST_F(MainConversationTest, aBotThatCannotBeOpenedShowsWhy) {
    addLocalBot({"U", 1, "Unregistered"});
    start();
    ASSERT_TRUE(tapRow(0, 0));
    clock.runAll();
    ASSERT_TRUE(shownAlert());
    EXPECT_EQ(shownAlert()->message(),
              "This bot uuid \"U\" is not registered: the host registers it with "
              "OVManager::shared()->registerBot() before a conversation of it is created or restarted.");
    EXPECT_EQ(shownAlert()->title(), "The bot \"Unregistered\" was not opened");
    EXPECT_TRUE(conversationsOf("U").empty());
    pf::test::tapAlertAction(shownAlert(), "OK");
    clock.runAll();

    // A bot without uuid names nothing to open.
    auto anonymous = std::make_shared<OVWMBot>();
    anonymous->build = 1;
    pf::test::TraceCapture output;
    launcher->openBot(anonymous);
    clock.runAll();
    ASSERT_TRUE(shownAlert());
    EXPECT_EQ(shownAlert()->message(), "Cannot open chat conversation controller.");
    EXPECT_EQ(output.lines(), (std::vector<std::string>{"open bot: nil"}));
}

TEST_F(MainConversationTest, aConversationScreenIsPushedWhenItCanBeShown) {
    addLocalBot({"A", 1, "Alpha"});
    registerBots({"A"});
    OVConversationScreenFactory::setFunction([](const std::string& id, const auto&) {
        auto screen = std::make_shared<OVChatMessageViewController>();
        screen->conversationId = id;
        return screen;
    });
    start();

    // A screen the launcher has no way to show is reported, not dropped silently.
    launcher->openLastBot(0);
    clock.runAll();
    ASSERT_TRUE(shownAlert());
    EXPECT_EQ(shownAlert()->message(), "Cannot open chat conversation controller.");
    pf::test::tapAlertAction(shownAlert(), "OK");
    clock.runAll();

    OVMainConversationController::setConversationScreenView(
        [](const std::shared_ptr<OVChatMessageViewController>& screen) {
            return std::static_pointer_cast<pf::UIViewController>(screen);
        });
    ASSERT_TRUE(tapRow(0, 0));
    clock.runAll();
    EXPECT_FALSE(shownAlert());
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    auto screen = std::dynamic_pointer_cast<OVChatMessageViewController>(navigation->topViewController());
    ASSERT_TRUE(screen);
    EXPECT_NE(OVManager::shared()->getChatConversation(screen->conversationId), nullptr);
    EXPECT_EQ(OVManager::shared()->getChatConversation(screen->conversationId)->botUuid(), "A");

    // Without a navigation controller the conversation is still stored, nothing shows.
    auto standalone = OVMainConversationController::controller();
    standalone->loadViewIfNeeded();
    standalone->openLastBot(0);
    clock.runAll();
    EXPECT_EQ(conversationsOf("A").size(), 3u);
    EXPECT_THROW(standalone->openLastBot(1), std::exception);
}

TEST_F(MainConversationTest, theStoreButtonPresentsTheStoreAndItsDismissRefreshesTheList) {
    server.server().Get("/allLatestBots", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"bots": [{"uuid": "W", "build": 4, "name": "Weather", "description": "Forecasts",
                                      "version": 1, "avatarUrl": "x"}]})",
                        "application/json");
    });
    startServer();
    start();

    ASSERT_TRUE(pf::test::tapBarButtonItem(barItem(0)));
    EXPECT_TRUE(pf::ProgressOverlay::shared()->isVisible());
    ASSERT_TRUE(clock.runUntil([&] { return navigation->presentedViewController() != nullptr; }));
    clock.runAll();
    EXPECT_FALSE(pf::ProgressOverlay::shared()->isVisible());
    auto storeNavigation =
        std::dynamic_pointer_cast<pf::UINavigationController>(navigation->presentedViewController());
    ASSERT_TRUE(storeNavigation);
    auto store = std::dynamic_pointer_cast<OVBotsStoreViewController>(storeNavigation->topViewController());
    ASSERT_TRUE(store);
    ASSERT_EQ(store->botsInfo.size(), 1u);
    EXPECT_EQ(store->botsInfo[0].at("name").asString(), "Weather");

    // A bot arrives by other means; closing the store refreshes the list and dismisses it.
    addLocalBot({"L", 1, "Local"});
    EXPECT_EQ(shown(), (std::vector<Rows>{{}}));
    ASSERT_TRUE(pf::test::tapBarButtonItem(store->navigationItem()->leftBarButtonItem()));
    clock.runAll();
    EXPECT_EQ(shown(), (std::vector<Rows>{{"Local | Version 1"}}));
    EXPECT_EQ(navigation->presentedViewController(), nullptr);
}

// The launcher and its store over a bot server that holds its answers to "/bot" until the test
// lets them go (the first request of a uuid under that uuid, the second under "<uuid>#2"...):
// "W…" bots are then answered with their file, "F…" ones with status 503, and "S…" ones with
// status 503 the first time and their file after that.
class StoreDownloadTest : public MainConversationTest {
protected:
    StoreDownloadTest() {
        server.server().Get("/allLatestBots", [this](const httplib::Request&, httplib::Response& res) {
            pf::Array bots;
            for (const std::string& uuid : uuids) {
                bots.push_back(pf::Value(pf::Object{{"uuid", uuid}, {"build", 1}, {"name", uuid}}));
            }
            res.set_content(pf::writeJson(pf::Value(pf::Object{{"bots", std::move(bots)}})).value(),
                            "application/json");
        });
        server.server().Get("/bot", [this, held = held](const httplib::Request& req, httplib::Response& res) {
            const std::string uuid = req.get_param_value("botUuid");
            const int number = held->hold(uuid);
            if (uuid.starts_with('F') || (uuid.starts_with('S') && number == 1)) {
                res.status = 503;
                res.set_content("Down for maintenance", "text/plain");
                return;
            }
            res.set_content(R"({"url": ")" + server.baseUrl() + "/files/" + uuid + R"(.json"})",
                            "application/json");
        });
        server.server().Get(R"(/files/(\w+)\.json)", [](const httplib::Request& req, httplib::Response& res) {
            const std::string uuid = req.matches[1];
            res.set_content(mainConversationBotDocument({uuid, 1, uuid, std::nullopt, std::nullopt}),
                            "application/json");
        });
        registerBots({"W1", "W2", "W3", "F1", "F2", "F3", "S1", "S2"});
        startServer();
    }
    ~StoreDownloadTest() override { held->releaseAll(); }

    // At the window: taps the store's "Redeem" and lets the alert come in, its field taking the
    // keys; the alert, or none when it did not show.
    std::shared_ptr<pf::UIAlertController> openRedeemAtTheWindow(OVBotsStoreViewController& store) {
        window->layoutIfNeeded();
        const auto& right = store.navigationController()->navigationBar()->rightItemViews();
        if (right.size() != 1u) {
            ADD_FAILURE() << "the store's bar shows " << right.size() << " right items";
            return nullptr;
        }
        pf::test::tapAt(*window, centreInWindow(*right[0]));
        clock.runAll();
        auto alert = std::dynamic_pointer_cast<pf::UIAlertController>(pf::topViewController(*window));
        if (!alert || alert->textFields().size() != 1u || !alert->textFields()[0]->isFirstResponder()) {
            ADD_FAILURE() << "no Redeem alert with its field taking the keys";
            return nullptr;
        }
        return alert;
    }

    // At the window: taps the store's row of `uuid`, waits until the server holds its request
    // `key`, then leaves the store with Escape; false when the download did not start.
    bool startADownloadAndLeaveTheStore(const std::string& uuid, const std::string& key) {
        auto store = openStoreAtTheWindow();
        if (!store || !tapStoreRowAtTheWindow(*store, uuid) ||
            !clock.runUntil([&] { return held->isHeld(key); })) {
            ADD_FAILURE() << "the download of " << uuid << " did not start";
            return false;
        }
        clock.runAll();
        EXPECT_TRUE(pf::test::pressKey(*window, pf::UIKey::escape));
        clock.runAll();
        EXPECT_FALSE(navigation->presentedViewController()) << "the store is left";
        return true;
    }

    // The alert on top of the window, if any.
    std::shared_ptr<pf::UIAlertController> topAlert() {
        return std::dynamic_pointer_cast<pf::UIAlertController>(pf::topViewController(*window));
    }

    static std::string lateFailureTitle(const std::string& name) {
        return "The bot \"" + name + "\" was not downloaded";
    }

    const std::vector<std::string> uuids{"W1", "W2", "W3", "F1", "F2", "F3", "S1", "S2"};
    std::shared_ptr<pf::test::HeldAnswers> held = std::make_shared<pf::test::HeldAnswers>();
};

// A store download whose bot server has taken the request and not answered: leaving the store,
// with Escape or its close button at the window, leaves the launcher usable at once, and once the
// server answers, the outcome still shows where the person is (the launcher, the editor it
// pushed, the store opened again): the new bot's row in the launcher's list, or the error over
// the screen shown then, which stays.
TEST_F(StoreDownloadTest, leavingTheStoreWhileADownloadWaitsLeavesTheLauncherUsableAndTheOutcomeStillShows) {
    enum class Then { launcher, editor, store };
    const struct Case {
        const char* what;
        std::string uuid;
        bool byEscape;  // else the close button
        Then then;      // where the person is when the answer comes
    } cases[] = {
        {"Escape, then a bot, on the launcher", "W1", true, Then::launcher},
        {"the close button, then a bot, in the editor", "W2", false, Then::editor},
        {"Escape, then a bot, in the store opened again", "W3", true, Then::store},
        {"Escape, then a failure, in the editor", "F1", true, Then::editor},
        {"the close button, then a failure, in the store opened again", "F2", false, Then::store},
        {"the close button, then a failure, on the launcher", "F3", false, Then::launcher},
    };
    std::vector<Rows> rows{{}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start();
        auto store = openStoreAtTheWindow();
        ASSERT_TRUE(store);
        ASSERT_TRUE(tapStoreRowAtTheWindow(*store, c.uuid));
        ASSERT_TRUE(clock.runUntil([&] { return held->isHeld(c.uuid); }));
        clock.runAll();
        EXPECT_TRUE(store->downloadOverlay().isVisible());

        if (c.byEscape) {
            EXPECT_TRUE(pf::test::pressKey(*window, pf::UIKey::escape));
        } else {
            window->layoutIfNeeded();
            const auto& left = store->navigationController()->navigationBar()->leftItemViews();
            ASSERT_EQ(left.size(), 1u);
            pf::test::tapAt(*window, centreInWindow(*left[0]));
        }
        std::weak_ptr<OVBotsStoreViewController> weakStore = store;
        store.reset();
        clock.runAll();
        EXPECT_FALSE(navigation->presentedViewController()) << "the store is left";
        EXPECT_TRUE(weakStore.expired());
        EXPECT_FALSE(pf::ProgressOverlay::shared()->isVisible());
        // The launcher takes the next click: its "{}" opens the editor, its "+" the store.
        std::shared_ptr<pf::UIViewController> shownThen = launcher;
        if (c.then == Then::store) {
            auto again = openStoreAtTheWindow();
            ASSERT_TRUE(again);
            shownThen = again->navigationController();
        } else {
            ASSERT_TRUE(openEditorAtTheWindow());
            if (c.then == Then::launcher) {
                tapBackAtTheWindow();
            } else {
                shownThen = navigation->topViewController();
            }
        }
        EXPECT_TRUE(held->isHeld(c.uuid)) << "the server has not answered yet";

        held->release(c.uuid);
        if (c.uuid.starts_with('W')) {
            rows[0].push_back(c.uuid + " | Version 1");
            EXPECT_TRUE(clock.runUntil([&] { return shown() == rows; }));
            clock.runAll();
            EXPECT_EQ(pf::topViewController(*window), c.then == Then::store ? shownThen : navigation)
                << "no alert, and nothing closed";
        } else {
            auto alert = [&] {
                return std::dynamic_pointer_cast<pf::UIAlertController>(pf::topViewController(*window));
            };
            ASSERT_TRUE(clock.runUntil([&] { return alert() != nullptr; }));
            clock.runAll();
            EXPECT_EQ(alert()->presentingViewController(), c.then == Then::store ? shownThen : navigation);
            EXPECT_EQ(alert()->title(), lateFailureTitle(c.uuid)) << "it names the bot it is about";
            EXPECT_TRUE(alert()->message().value_or("").starts_with(
                "The bot server " + server.baseUrl() + " answered its update check (/bot) with status 503"))
                << alert()->message().value_or("");
            ASSERT_TRUE(pf::test::tapAlertAction(alert(), "OK"));
            clock.runAll();
            EXPECT_EQ(shown(), rows);
        }
        if (c.then == Then::store) {
            EXPECT_EQ(navigation->presentedViewController(), shownThen) << "the store opened again stays";
        } else {
            EXPECT_EQ(navigation->topViewController(), shownThen) << "the screen shown stays";
        }
    }
}

// A person gave up a stalled download of a bot and got the bot on a second try. When the first
// try fails after the second brought the bot, its failure is not shown; when it fails while the
// second still waits, its alert names the bot, and the second try still brings it.
TEST_F(StoreDownloadTest, aFailedTryThatALaterTryOfTheSameBotOvertookIsNotShown) {
    const struct Case {
        const char* what;
        std::string uuid;
        bool secondFirst;  // the second try's answer comes before the first try's
    } cases[] = {
        {"the second try brings the bot first", "S1", true},
        {"the first try fails while the second waits", "S2", false},
    };
    std::vector<Rows> rows{{}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start();
        // The first try, from Redeem: it keeps its store until it ends, which tells the test
        // when its outcome has been dealt with.
        auto first = openStoreAtTheWindow();
        ASSERT_TRUE(first);
        auto redeem = openRedeemAtTheWindow(*first);
        ASSERT_TRUE(redeem);
        ASSERT_TRUE(pf::test::typeText(*window, c.uuid));
        ASSERT_TRUE(pf::test::tapAlertAction(redeem, "OK"));
        redeem.reset();
        ASSERT_TRUE(clock.runUntil([&] { return held->isHeld(c.uuid); }));
        clock.runAll();
        EXPECT_TRUE(pf::test::pressKey(*window, pf::UIKey::escape));
        std::weak_ptr<OVBotsStoreViewController> firstStore = first;
        first.reset();
        clock.runAll();
        EXPECT_FALSE(navigation->presentedViewController()) << "the first store is left";

        // The second try, tapped in the store opened again.
        auto second = openStoreAtTheWindow();
        ASSERT_TRUE(second);
        ASSERT_TRUE(tapStoreRowAtTheWindow(*second, c.uuid));
        second.reset();
        ASSERT_TRUE(clock.runUntil([&] { return held->isHeld(c.uuid + "#2"); }));
        rows[0].push_back(c.uuid + " | Version 1");
        auto secondBringsTheBot = [&] {
            held->release(c.uuid + "#2");
            EXPECT_TRUE(clock.runUntil([&] { return shown() == rows; }));
            clock.runAll();
        };

        if (c.secondFirst) {
            secondBringsTheBot();
            EXPECT_FALSE(navigation->presentedViewController()) << "the store closed with the bot";
            held->release(c.uuid);
            ASSERT_TRUE(clock.runUntil([&] { return firstStore.expired(); }));
            clock.runAll();
            EXPECT_FALSE(topAlert()) << topAlert()->message().value_or("");
        } else {
            held->release(c.uuid);
            ASSERT_TRUE(clock.runUntil([&] { return topAlert() != nullptr; }));
            clock.runAll();
            EXPECT_EQ(topAlert()->title(), lateFailureTitle(c.uuid));
            EXPECT_TRUE(pf::test::pressKey(*window, pf::UIKey::escape));
            clock.runAll();
            EXPECT_FALSE(topAlert());
            secondBringsTheBot();
            EXPECT_FALSE(navigation->presentedViewController()) << "the store closed with the bot";
        }
        EXPECT_EQ(pf::topViewController(*window), navigation);
    }
}

// A late download error that comes while the Redeem alert of the store opened again shows waits
// for it, instead of coming over it: the keys typed meanwhile go on into the Redeem field, and the
// error shows once OK has sent that field's whole text; the error of that download then waits for
// it in turn, and shows over the store once Escape has closed it.
TEST_F(StoreDownloadTest, aLateErrorWaitsForTheRedeemAlertWhoseFieldKeepsTheKeys) {
    start();
    ASSERT_TRUE(startADownloadAndLeaveTheStore("F1", "F1"));
    auto store = openStoreAtTheWindow();
    ASSERT_TRUE(store);
    const auto storeNavigation = store->navigationController();
    auto redeem = openRedeemAtTheWindow(*store);
    ASSERT_TRUE(redeem);
    const auto field = redeem->textFields()[0];
    ASSERT_TRUE(pf::test::typeText(*window, "wea"));

    held->release("F1");
    ASSERT_TRUE(clock.runUntil([&] { return !redeem->waitingAlerts().empty(); }));
    clock.runAll();
    const auto late = redeem->waitingAlerts().front();
    EXPECT_EQ(late->title(), lateFailureTitle("F1"));
    EXPECT_EQ(topAlert(), redeem);
    EXPECT_FALSE(late->presentingViewController());
    EXPECT_FALSE(late->isViewLoaded() && late->view()->window()) << "one alert shows at a time";

    ASSERT_TRUE(pf::test::typeText(*window, "ther"));
    EXPECT_EQ(field->text(), "weather");
    window->layoutIfNeeded();
    ASSERT_EQ(redeem->actions().at(0)->title(), "OK");
    pf::test::tapAt(*window, centreInWindow(*redeem->actionLabels()[0]));
    clock.runAll();
    EXPECT_EQ(topAlert(), late);
    EXPECT_EQ(late->presentingViewController(), storeNavigation);
    EXPECT_FALSE(pf::test::typeText(*window, "x")) << "the keys stay with the error";

    // "weather" is no bot the host registered: the store says so once the late error is closed.
    ASSERT_TRUE(clock.runUntil([&] { return !late->waitingAlerts().empty(); }));
    EXPECT_EQ(topAlert(), late);
    EXPECT_TRUE(pf::test::pressKey(*window, pf::UIKey::escape));
    clock.runAll();
    ASSERT_TRUE(topAlert());
    EXPECT_NE(topAlert(), late);
    EXPECT_EQ(topAlert()->presentingViewController(), storeNavigation);
    EXPECT_EQ(topAlert()->title(), lateFailureTitle("weather"));
    EXPECT_TRUE(topAlert()->message().value_or("").starts_with("This bot uuid \"weather\" is not registered"))
        << topAlert()->message().value_or("");
}

// A bot tapped in the launcher whose update check the bot server holds, then the store opened and
// a download started there: the server fails both, in either order. The launcher's error comes
// over the store, where the person is, and the store's own error with it, one after the other:
// closing the first shows the second, and closing that leaves the store shown.
TEST_F(StoreDownloadTest, theLaunchersFailureWhileTheStoreShowsComesOverItInTurnWithTheStoresOwn) {
    const struct Case {
        const char* what;
        bool launcherFirst;
    } cases[] = {
        {"the launcher's failure, then the store's", true},
        {"the store's failure, then the launcher's", false},
    };
    addLocalBot({"F9", 1, "Nine"});
    OVManager::shared()->registeredBots().insert_or_assign("F9", OVBotFetchingStrategy::online());
    // The warning of a presentation turned away is written.
    pf::Logger::shared().setGate([] { return true; });
    start();
    const std::string failure =
        "The bot server " + server.baseUrl() + " answered its update check (/bot) with status 503";
    std::string suffix;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pf::test::LogCapture logs;
        // The launcher holds itself for the opening it started until that opening has ended.
        const long idle = launcher.use_count();
        window->layoutIfNeeded();
        auto row = launcher->tableView()->cellForRow(pf::IndexPath::forRow(0, 0));
        ASSERT_TRUE(row);
        pf::test::tapAt(*window, centreInWindow(*row));
        ASSERT_TRUE(clock.runUntil([&] { return held->isHeld("F9" + suffix); }));
        auto store = openStoreAtTheWindow();
        ASSERT_TRUE(store);
        const auto storeNavigation = store->navigationController();
        ASSERT_TRUE(tapStoreRowAtTheWindow(*store, "F2"));
        ASSERT_TRUE(clock.runUntil([&] { return held->isHeld("F2" + suffix); }));
        clock.runAll();
        EXPECT_GT(launcher.use_count(), idle);

        const auto launcherDone = [&] { return launcher.use_count() == idle; };
        const auto storeDone = [&] { return !store->downloadOverlay().isVisible(); };
        if (c.launcherFirst) {
            held->release("F9" + suffix);
            ASSERT_TRUE(clock.runUntil(launcherDone));
            held->release("F2" + suffix);
            ASSERT_TRUE(clock.runUntil(storeDone));
        } else {
            held->release("F2" + suffix);
            ASSERT_TRUE(clock.runUntil(storeDone));
            held->release("F9" + suffix);
            ASSERT_TRUE(clock.runUntil(launcherDone));
        }
        clock.runAll();
        auto first = topAlert();
        ASSERT_TRUE(first);
        EXPECT_TRUE(first->message().value_or("").starts_with(failure)) << first->message().value_or("");

        EXPECT_TRUE(pf::test::pressKey(*window, pf::UIKey::escape));
        clock.runAll();
        auto second = topAlert();
        ASSERT_TRUE(second) << "the second error shows once the first is closed";
        EXPECT_NE(second, first);
        EXPECT_EQ(second->presentingViewController(), storeNavigation);
        EXPECT_TRUE(second->message().value_or("").starts_with(failure)) << second->message().value_or("");
        // Each names the bot it is about, whichever shows first.
        EXPECT_EQ((std::set<std::optional<std::string>>{first->title(), second->title()}),
                  (std::set<std::optional<std::string>>{"The bot \"Nine\" was not opened",
                                                        lateFailureTitle("F2")}));

        EXPECT_TRUE(pf::test::pressKey(*window, pf::UIKey::escape));
        clock.runAll();
        EXPECT_EQ(pf::topViewController(*window), storeNavigation) << "the store stays";
        EXPECT_FALSE(logs.contains("Attempt to present")) << logs.messages().front();
        EXPECT_TRUE(pf::test::pressKey(*window, pf::UIKey::escape));
        clock.runAll();
        EXPECT_FALSE(navigation->presentedViewController());
        suffix = "#2";
    }
}

// A download's failure shown over the store, then another download bringing its bot, which
// closes the store: the failure is still seen, over the launcher, with the new bot in its list,
// until Escape closes it.
TEST_F(StoreDownloadTest, aFailureShownOverTheStoreStaysWhenAnotherDownloadClosesTheStore) {
    pf::Logger::shared().setGate([] { return true; });
    pf::test::LogCapture logs;
    start();
    auto store = openStoreAtTheWindow();
    ASSERT_TRUE(store);
    const auto storeNavigation = store->navigationController();
    ASSERT_TRUE(tapStoreRowAtTheWindow(*store, "F1"));
    ASSERT_TRUE(clock.runUntil([&] { return held->isHeld("F1"); }));
    clock.runAll();
    auto redeem = openRedeemAtTheWindow(*store);
    ASSERT_TRUE(redeem);
    ASSERT_TRUE(pf::test::typeText(*window, "W1"));
    window->layoutIfNeeded();
    ASSERT_EQ(redeem->actions().at(0)->title(), "OK");
    pf::test::tapAt(*window, centreInWindow(*redeem->actionLabels()[0]));
    ASSERT_TRUE(clock.runUntil([&] { return held->isHeld("W1"); }));
    clock.runAll();

    held->release("F1");
    ASSERT_TRUE(clock.runUntil([&] { return topAlert() != nullptr; }));
    clock.runAll();
    const auto failure = topAlert();
    EXPECT_EQ(failure->presentingViewController(), storeNavigation);
    const std::string said =
        "The bot server " + server.baseUrl() + " answered its update check (/bot) with status 503";
    EXPECT_TRUE(failure->message().value_or("").starts_with(said)) << failure->message().value_or("");

    held->release("W1");
    ASSERT_TRUE(clock.runUntil([&] { return shown() == std::vector<Rows>{{"W1 | Version 1"}}; }));
    clock.runAll();
    EXPECT_FALSE(storeNavigation->presentingViewController()) << "the store has closed";
    EXPECT_EQ(topAlert(), failure) << "the failure is still seen";
    EXPECT_EQ(failure->presentingViewController(), navigation);

    EXPECT_TRUE(pf::test::pressKey(*window, pf::UIKey::escape));
    clock.runAll();
    EXPECT_EQ(pf::topViewController(*window), navigation);
    EXPECT_FALSE(navigation->presentedViewController());
    EXPECT_FALSE(logs.contains("Attempt to present")) << logs.messages().front();
}

// A bot tapped at the window whose update check the bot server holds: its row shows a turning
// spinner while its conversation is starting, and a second tap on the row, or the open action of
// its update alert, starts nothing more (one conversation, one request to the server). Once the
// server answers, the spinner goes, the outcome shows (the conversation screen pushed, or the
// error over the launcher) and the row opens the bot again.
TEST_F(StoreDownloadTest, aBotWhoseConversationIsStartingShowsItAndTakesNoSecondOpening) {
    const struct Case {
        const char* what;
        std::string uuid;
        bool opens;
    } cases[] = {
        {"the server brings the bot", "W9", true},
        {"the server fails", "F9", false},
    };
    OVConversationScreenFactory::setFunction([](const std::string& id, const auto&) {
        auto screen = std::make_shared<OVChatMessageViewController>();
        screen->conversationId = id;
        return screen;
    });
    OVMainConversationController::setConversationScreenView(
        [](const std::shared_ptr<OVChatMessageViewController>& screen) {
            return std::static_pointer_cast<pf::UIViewController>(screen);
        });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        addLocalBot({c.uuid, 1, c.uuid});
        OVManager::shared()->registeredBots().insert_or_assign(c.uuid, OVBotFetchingStrategy::online());
        start();
        auto cell = [&]() -> std::shared_ptr<pf::UITableViewCell> {
            window->layoutIfNeeded();
            const auto& rows = launcher->content.at(0)->content;
            for (std::size_t row = 0; row < rows.size(); ++row) {
                if (rows[row]->title == c.uuid) {
                    return launcher->tableView()->cellForRow(
                        pf::IndexPath::forRow(static_cast<long>(row), 0));
                }
            }
            return nullptr;
        };
        auto spinner = [&] {
            auto shown = cell();
            return shown ? std::dynamic_pointer_cast<pf::UIActivityIndicatorView>(shown->accessoryView())
                         : nullptr;
        };
        ASSERT_TRUE(cell());
        EXPECT_FALSE(spinner());

        pf::test::tapAt(*window, centreInWindow(*cell()));
        ASSERT_TRUE(clock.runUntil([&] { return held->isHeld(c.uuid); }));
        clock.runAll();
        ASSERT_TRUE(spinner()) << "the row shows that its bot is starting";
        EXPECT_TRUE(spinner()->isAnimating());
        EXPECT_EQ(spinner()->window(), window);
        EXPECT_TRUE(launcher->isStarting(c.uuid));

        // A second tap, and the update alert's open action, tapped at the window.
        pf::test::tapAt(*window, centreInWindow(*cell()));
        clock.runAll();
        pf::NotificationCenter::defaultCenter()->post(kDidFindABotUpdateNotification, c.uuid);
        auto offer = shownAlert();
        ASSERT_TRUE(offer);
        clock.runAll();
        window->layoutIfNeeded();
        ASSERT_EQ(offer->actions().at(0)->title(), "Open");
        pf::test::tapAt(*window, centreInWindow(*offer->actionLabels()[0]));
        clock.runAll();
        EXPECT_FALSE(shownAlert());
        EXPECT_FALSE(held->isHeld(c.uuid + "#2")) << "one update check";
        EXPECT_EQ(navigation->viewControllers().size(), 1u);
        EXPECT_TRUE(spinner());

        held->release(c.uuid);
        ASSERT_TRUE(clock.runUntil([&] { return !launcher->isStarting(c.uuid); }));
        clock.runAll();
        EXPECT_FALSE(spinner()) << "the spinner has gone";
        EXPECT_FALSE(held->isHeld(c.uuid + "#2")) << "one update check";
        EXPECT_EQ(conversationsOf(c.uuid).size(), c.opens ? 1u : 0u) << "one conversation at most";
        if (c.opens) {
            ASSERT_EQ(navigation->viewControllers().size(), 2u);
            EXPECT_TRUE(
                std::dynamic_pointer_cast<OVChatMessageViewController>(navigation->topViewController()));
            tapBackAtTheWindow();
        } else {
            auto failure = topAlert();
            ASSERT_TRUE(failure);
            EXPECT_TRUE(failure->message().value_or("").starts_with("The bot server " + server.baseUrl()))
                << failure->message().value_or("");
            EXPECT_TRUE(pf::test::pressKey(*window, pf::UIKey::escape));
            clock.runAll();
            EXPECT_EQ(navigation->viewControllers().size(), 1u);
        }
        EXPECT_FALSE(spinner()) << "a reused cell shows no spinner of its own";

        // The row opens the bot again.
        pf::test::tapAt(*window, centreInWindow(*cell()));
        ASSERT_TRUE(clock.runUntil([&] { return held->isHeld(c.uuid + "#2"); }));
        EXPECT_TRUE(spinner());
        held->release(c.uuid + "#2");
        ASSERT_TRUE(clock.runUntil([&] { return !launcher->isStarting(c.uuid); }));
        clock.runAll();
        if (c.opens) {
            EXPECT_EQ(navigation->viewControllers().size(), 2u);
        } else if (auto failure = topAlert()) {
            EXPECT_TRUE(pf::test::pressKey(*window, pf::UIKey::escape));
            clock.runAll();
        }
    }
}

// A conversation screen with an answer bar that takes the keys on the main loop's next turn
// after the screen has loaded, as the real one's does.
class AnsweringScreen : public OVChatMessageViewController {
public:
    std::shared_ptr<pf::UITextField> answerBar =
        std::make_shared<pf::UITextField>(pf::Rect{10, 500, 300, 36});

    void viewDidLoad() override {
        view()->setBackgroundColor(pf::UIColor::white());
        view()->addSubview(answerBar);
        std::weak_ptr<pf::UITextField> bar = answerBar;
        pf::post([bar] {
            if (auto field = bar.lock()) {
                field->becomeFirstResponder();
            }
        });
    }
};

// Two bots tapped at the window, one after the other, whose update checks the bot server holds:
// the second's conversation comes first and the person types in its answer bar; the first's
// comes late and is pushed over it, taking the keys. Going back at the window, the answer bar of
// the conversation shown again has the keys: the typing goes on there with no click, and
// Backspace and Return reach it.
TEST_F(StoreDownloadTest, aConversationPushedLateGivesTheKeysBackToTheOneItCoveredOnGoingBack) {
    OVConversationScreenFactory::setFunction([](const std::string& id, const auto&) {
        auto screen = std::make_shared<AnsweringScreen>();
        screen->conversationId = id;
        return std::static_pointer_cast<OVChatMessageViewController>(screen);
    });
    OVMainConversationController::setConversationScreenView(
        [](const std::shared_ptr<OVChatMessageViewController>& screen) {
            return std::static_pointer_cast<pf::UIViewController>(screen);
        });
    for (const auto& [uuid, name] : {std::pair<std::string, std::string>{"W7", "Slow"}, {"W8", "Quick"}}) {
        addLocalBot({uuid, 1, name});
        OVManager::shared()->registeredBots().insert_or_assign(uuid, OVBotFetchingStrategy::online());
    }
    start();
    auto tapBot = [&](const std::string& name) {
        window->layoutIfNeeded();
        const auto& rows = launcher->content.at(0)->content;
        for (std::size_t row = 0; row < rows.size(); ++row) {
            if (rows[row]->title == name) {
                auto cell =
                    launcher->tableView()->cellForRow(pf::IndexPath::forRow(static_cast<long>(row), 0));
                ASSERT_TRUE(cell);
                pf::test::tapAt(*window, centreInWindow(*cell));
                return;
            }
        }
        ADD_FAILURE() << "no row " << name;
    };
    auto shownScreen = [&] {
        return std::dynamic_pointer_cast<AnsweringScreen>(navigation->topViewController());
    };

    tapBot("Slow");
    ASSERT_TRUE(clock.runUntil([&] { return held->isHeld("W7"); }));
    tapBot("Quick");
    ASSERT_TRUE(clock.runUntil([&] { return held->isHeld("W8"); }));
    held->release("W8");
    ASSERT_TRUE(clock.runUntil([&] { return navigation->viewControllers().size() == 2u; }));
    clock.runAll();
    const auto quick = shownScreen();
    ASSERT_TRUE(quick);
    EXPECT_TRUE(quick->answerBar->isFirstResponder());
    ASSERT_TRUE(pf::test::typeText(*window, "hel"));

    // The slow bot's conversation comes now, over the one being typed in.
    held->release("W7");
    ASSERT_TRUE(clock.runUntil([&] { return navigation->viewControllers().size() == 3u; }));
    clock.runAll();
    const auto slow = shownScreen();
    ASSERT_TRUE(slow);
    ASSERT_NE(slow, quick);
    EXPECT_TRUE(slow->answerBar->isFirstResponder());
    EXPECT_TRUE(pf::test::typeText(*window, "hi"));

    tapBackAtTheWindow();
    ASSERT_EQ(shownScreen(), quick);
    EXPECT_TRUE(quick->answerBar->isFirstResponder()) << "the answer bar has its caret";
    EXPECT_TRUE(pf::test::typeText(*window, "lp"));
    EXPECT_TRUE(pf::test::pressKey(*window, pf::UIKey::backspace));
    EXPECT_TRUE(pf::test::typeText(*window, "o"));
    EXPECT_EQ(quick->answerBar->text(), "hello");
    EXPECT_EQ(slow->answerBar->text(), "hi");
    EXPECT_TRUE(pf::test::pressKey(*window, pf::UIKey::returnKey));
}

TEST_F(MainConversationTest, aFailedLatestBotsRequestShowsTheErrorAndNoStore) {
    server.server().Get("/allLatestBots", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"nothing": []})", "application/json");
    });
    startServer();
    start();
    ASSERT_TRUE(pf::test::tapBarButtonItem(barItem(0)));
    ASSERT_TRUE(clock.runUntil([&] { return navigation->presentedViewController() != nullptr; }));
    clock.runAll();
    EXPECT_FALSE(pf::ProgressOverlay::shared()->isVisible());
    auto alert = shownAlert();
    ASSERT_TRUE(alert) << "an alert, not the store";
    EXPECT_EQ(
        alert->message(),
        "Invalid JSON. The bot server " + server.baseUrl() +
            " answered its list of bots (/allLatestBots) with status 200 and the body \"{\"nothing\": []}\": "
            "a "
            "bot server answers it with a status in 200…299 and the JSON object {\"bots\": [...]} with an "
            "object for each bot.");
}

TEST_F(MainConversationTest, anUpdateNotificationRefreshesTheListAndOffersTheNewBuild) {
    addLocalBot({"A", 1, "Alpha"});
    registerBots({"A"});
    start();
    addLocalBot({"A", 3, "Alpha"});
    pf::NotificationCenter::defaultCenter()->post(kDidFindABotUpdateNotification, std::string("A"));
    EXPECT_EQ(shown(), (std::vector<Rows>{{"Alpha | Version 3"}}));
    auto alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_FALSE(alert->title());
    EXPECT_EQ(alert->message(), "Build 3 of Alpha is available. Do you want to open it?");
    EXPECT_EQ(alert->preferredStyle(), pf::UIAlertControllerStyle::actionSheet);
    ASSERT_EQ(alert->actions().size(), 2u);
    EXPECT_EQ(alert->actions()[0]->title(), "Open");
    EXPECT_EQ(alert->actions()[0]->style(), pf::UIAlertActionStyle::default_);
    EXPECT_EQ(alert->actions()[1]->title(), "Cancel");
    EXPECT_EQ(alert->actions()[1]->style(), pf::UIAlertActionStyle::cancel);

    clock.advance(1);
    ASSERT_TRUE(pf::test::tapAlertAction(alert, "Open"));
    clock.runAll();
    EXPECT_EQ(conversationsOf("A").size(), 1u) << "the bot is opened";
}

TEST_F(MainConversationTest, theUpdateMessageTakesTheHostsTextAndItsArgumentsLiterally) {
    host->addStrings("Localizable", "en", {{"alertNewBotAvailable.message", "%2$s (build %1$s)"}});
    addLocalBot({"A", 12, "Save 100%@ now"});
    start();
    pf::NotificationCenter::defaultCenter()->post(kDidFindABotUpdateNotification, std::string("A"));
    ASSERT_TRUE(shownAlert());
    EXPECT_EQ(shownAlert()->message(), "Save 100%@ now (build 12)");
}

TEST_F(MainConversationTest, anUpdateNotificationOffersNothingUnlessTheLauncherShowsAKnownBot) {
    addLocalBot({"A", 1, "Alpha"});
    start();
    auto center = pf::NotificationCenter::defaultCenter();

    center->post(kDidFindABotUpdateNotification, 5);  // not a uuid
    center->post(kDidFindABotUpdateNotification, std::string("unknown"));
    EXPECT_FALSE(shownAlert());

    // Another screen above the launcher.
    ASSERT_TRUE(pf::test::tapBarButtonItem(barItem(2)));
    clock.runAll();
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    addLocalBot({"B", 2, "Beta"});
    center->post(kDidFindABotUpdateNotification, std::string("A"));
    EXPECT_FALSE(shownAlert());
    EXPECT_EQ(shown(), (std::vector<Rows>{{"Alpha | Version 1", "Beta | Version 2"}})) << "still refreshed";

    // No navigation controller.
    auto standalone = OVMainConversationController::controller();
    standalone->loadViewIfNeeded();
    center->post(kDidFindABotUpdateNotification, std::string("A"));
    EXPECT_EQ(standalone->presentedViewController(), nullptr);

    // A launcher that is gone hears nothing.
    std::weak_ptr<OVMainConversationController> weakStandalone = standalone;
    standalone.reset();
    EXPECT_TRUE(weakStandalone.expired());
    center->post(kDidFindABotUpdateNotification, std::string("A"));
}

TEST_F(MainConversationTest, theInitialContextEditorSavesTheTextAndKeepsOnlyAJsonObject) {
    start();
    auto defaults = pf::UserDefaults::standard();
    std::string opened;
    auto edit = [&](const std::optional<std::string>& text) -> std::shared_ptr<NFBNoteViewController> {
        EXPECT_TRUE(pf::test::tapBarButtonItem(barItem(2)));
        clock.runAll();
        auto editor = std::dynamic_pointer_cast<NFBNoteViewController>(navigation->topViewController());
        EXPECT_TRUE(editor);
        if (!editor) {
            return nullptr;
        }
        opened = editor->textView->text();
        if (text) {
            editor->textView->setText(*text);
        }
        navigation->popViewController(false);
        clock.runAll();
        return editor;
    };

    // Unchanged: nothing saved.
    auto editor = edit(std::nullopt);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->barTitle, "Initial context");
    EXPECT_EQ(editor->initialText, "");
    EXPECT_FALSE(defaults->value("initialContext"));
    EXPECT_FALSE(launcher->currentInitialContext);

    edit(R"({"name": {"value": "Ada", "formattedValue": "Ada L."}})");
    EXPECT_EQ(defaults->value("initialContext")->asString(),
              R"({"name": {"value": "Ada", "formattedValue": "Ada L."}})");
    ASSERT_TRUE(launcher->currentInitialContext);
    ASSERT_EQ(launcher->currentInitialContext->size(), 1u);
    EXPECT_EQ((*launcher->currentInitialContext)[0].key(), "name");
    EXPECT_EQ((*launcher->currentInitialContext)[0].formattedValue(), "Ada L.");
    EXPECT_FALSE(shownAlert());
    EXPECT_EQ(navigation->topViewController(), launcher) << "the launcher itself stays";

    // Not an object: the user is told, the text in use and its entries stay, and the refused
    // text is kept as the draft the editor opens on next.
    for (const std::string text : {"[1, 2]", "not json"}) {
        SCOPED_TRACE(text);
        editor = edit(text);
        EXPECT_EQ(defaults->value("initialContext")->asString(),
                  R"({"name": {"value": "Ada", "formattedValue": "Ada L."}})");
        EXPECT_EQ(defaults->value("initialContextDraft")->asString(), text);
        ASSERT_EQ(launcher->currentInitialContext->size(), 1u);
        auto alert = shownAlert();
        ASSERT_TRUE(alert);
        EXPECT_FALSE(alert->title());
        EXPECT_EQ(alert->message(), "Invalid JSON");
        pf::test::tapAlertAction(alert, "OK");
        clock.runAll();
    }
    EXPECT_EQ(opened, "[1, 2]") << "the editor opens on the draft";

    edit("{}");
    EXPECT_EQ(opened, "not json");
    EXPECT_EQ(defaults->value("initialContext")->asString(), "{}");
    EXPECT_FALSE(defaults->value("initialContextDraft")) << "a taken text ends the draft";
    ASSERT_TRUE(launcher->currentInitialContext);
    EXPECT_TRUE(launcher->currentInitialContext->empty());

    // restoreContext reads the saved text back.
    auto other = OVMainConversationController::controller();
    defaults->set("initialContext", pf::Value(std::string(R"({"k": {"value": 1}})")));
    other->restoreContext();
    ASSERT_TRUE(other->currentInitialContext);
    EXPECT_EQ(other->currentInitialContext->size(), 1u);
    defaults->set("initialContext", pf::Value(std::string("nope")));
    other->restoreContext();
    EXPECT_EQ(other->currentInitialContext->size(), 1u) << "unchanged";
}

TEST_F(MainConversationTest, aValidContextClosesOnlyTheEditorWhenTheLauncherIsNotTheRoot) {
    launcher = OVMainConversationController::controller();
    auto home = std::make_shared<pf::UIViewController>();
    navigation = std::make_shared<pf::UINavigationController>(home);
    window->setRootViewController(navigation);
    navigation->pushViewController(launcher, false);
    clock.runAll();
    ASSERT_TRUE(pf::test::tapBarButtonItem(barItem(2)));
    clock.runAll();
    auto editor = std::dynamic_pointer_cast<NFBNoteViewController>(navigation->topViewController());
    ASSERT_TRUE(editor);
    editor->textView->setText(std::string("{}"));
    navigation->popViewController(true);
    clock.runAll();
    ASSERT_TRUE(launcher->currentInitialContext);
    EXPECT_EQ(navigation->topViewController(), launcher);
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
}

TEST_F(MainConversationTest, anEditorLeftAfterTheLauncherIsGoneOnlySavesTheText) {
    start();
    ASSERT_TRUE(pf::test::tapBarButtonItem(barItem(2)));
    clock.runAll();
    auto editor = std::dynamic_pointer_cast<NFBNoteViewController>(navigation->topViewController());
    ASSERT_TRUE(editor);
    ASSERT_TRUE(editor->dismissBlock);
    std::weak_ptr<OVMainConversationController> weakLauncher = launcher;
    window->setRootViewController(nullptr);
    navigation.reset();
    launcher.reset();
    clock.runAll();
    ASSERT_TRUE(weakLauncher.expired());
    editor->dismissBlock("[]");
    EXPECT_EQ(savedText("initialContextDraft"), "[]");
    EXPECT_FALSE(savedText("initialContext"));
    editor->dismissBlock("{}");
    EXPECT_EQ(savedText("initialContext"), "{}");
    EXPECT_FALSE(savedText("initialContextDraft"));
}

// The context typed into the editor, saved as the editor closes, is where every conversation
// the launcher opens starts; text that is no JSON object gives no context.
TEST_F(MainConversationTest, aConversationOpenedFromTheLauncherStartsWithTheSavedInitialContext) {
    addLocalBot({"A", 1, "Alpha"});
    registerBots({"A"});
    start();
    auto openAndReadContext = [&] { return this->openAndReadContext("A"); };

    // Typed at the window into the editor, which the Escape key closes.
    ASSERT_TRUE(pf::test::tapBarButtonItem(barItem(2)));
    clock.runAll();
    auto editor = std::dynamic_pointer_cast<NFBNoteViewController>(navigation->topViewController());
    ASSERT_TRUE(editor);
    window->layoutIfNeeded();
    const pf::Rect field = editor->textView->convert(editor->textView->bounds(), nullptr);
    pf::test::tapAt(*window, {field.midX(), field.minY() + 10});
    ASSERT_TRUE(pf::test::typeText(*window, R"({"name": {"value": "Ada", "formattedValue": "Ada L."}})"));
    ASSERT_TRUE(pf::test::pressKey(*window, pf::UIKey::escape));
    clock.runAll();
    ASSERT_EQ(navigation->topViewController(), launcher);
    EXPECT_EQ(pf::UserDefaults::standard()->value("initialContext")->asString(),
              R"({"name": {"value": "Ada", "formattedValue": "Ada L."}})");

    EXPECT_EQ(openAndReadContext(), (std::map<std::string, std::string>{{"name", "Ada L."}}));

    // Saved by an earlier run: read when a bot opens.
    pf::UserDefaults::standard()->set("initialContext",
                                      pf::Value(std::string(R"({"city": {"value": "Oslo"}})")));
    EXPECT_EQ(openAndReadContext(), (std::map<std::string, std::string>{{"city", ""}}));

    pf::UserDefaults::standard()->set("initialContext", pf::Value(std::string("not json")));
    EXPECT_TRUE(openAndReadContext().empty());
}

// An entry typed with its value bare, or in an object without "value", would start every
// conversation with an empty text, and text that is no JSON object gives no context at all: the
// editor's text is refused with an alert that says why, naming the first few such entries and
// the form each takes. The text in use and the context stay; the editor keeps what was typed,
// and leaving it as it stands refuses it again.
TEST_F(MainConversationTest, aRefusedInitialContextIsNamedKeptInTheEditorAndChangesNothing) {
    addLocalBot({"A", 1, "Alpha"});
    registerBots({"A"});
    start();
    const std::string good = R"({"name": {"value": "Ada", "formattedValue": "Ada L."}})";
    ASSERT_TRUE(editAtTheWindow(good));
    ASSERT_EQ(savedText("initialContext"), good);
    EXPECT_FALSE(shownAlert());

    struct Case {
        std::string typed;
        std::string message;
    };
    const Case cases[] = {
        {R"({"vip": "oui é"})",
         R"(The entry "vip" is not an object with "value". Write it as:
{"vip": {"value": "oui é"}})"},
        {R"({"name": {"value": "Ada"}, "age": 36})",
         R"(The entry "age" is not an object with "value". Write it as:
{"age": {"value": 36}})"},
        {R"({"vip": {"valeur": "oui"}})",
         R"(The entry "vip" is not an object with "value". Write it as:
{"vip": {"value": …}})"},
        {R"({"tags": ["a", "b"]})",
         R"(The entry "tags" is not an object with "value". Write it as:
{"tags": {"value": ["a","b"]}})"},
        {R"({"a very long entry name that goes on and on": null})",
         "The entry \"a very long entry name that goes on and…\" is not an object with \"value\". Write it "
         "as:\n"
         "{\"a very long entry name that goes on an…: {\"value\": null}}"},
        // Every such entry is named, in the order of their keys, valid ones left out.
        {R"({"vip": "oui", "name": {"value": "Ada"}, "age": 36})",
         R"(The entries "age" and "vip" are not objects with "value". Write them as:
{"age": {"value": 36}}
{"vip": {"value": "oui"}})"},
        {R"({"c": null, "b": true, "a": 1})",
         R"(The entries "a", "b" and "c" are not objects with "value". Write them as:
{"a": {"value": 1}}
{"b": {"value": true}}
{"c": {"value": null}})"},
        {R"({"a": 1, "b": 2, "c": 3, "d": 4, "e": {"value": 5}, "f": 6})",
         R"(The entries "a", "b", "c" and 2 more are not objects with "value". Write them as:
{"a": {"value": 1}}
{"b": {"value": 2}}
{"c": {"value": 3}})"},
        {R"({"vip": "oui é")", "Invalid JSON"},
        {R"(["vip"])", "Invalid JSON"},
        {"", "Invalid JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(editAtTheWindow(c.typed));
        EXPECT_EQ(closeAlert(), c.message);
        EXPECT_EQ(navigation->topViewController(), launcher);
        EXPECT_EQ(savedText("initialContext"), good) << "the text in use stays";
        ASSERT_TRUE(launcher->currentInitialContext);
        ASSERT_EQ(launcher->currentInitialContext->size(), 1u) << "the context in use stays";
        EXPECT_EQ((*launcher->currentInitialContext)[0].formattedValue(), "Ada L.");
        EXPECT_EQ(openAndReadContext("A"), (std::map<std::string, std::string>{{"name", "Ada L."}}));

        // Opened again, the editor shows what was typed; left as it stands, it is refused again.
        auto editor = openEditorAtTheWindow();
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->textView->text(), c.typed);
        tapBackAtTheWindow();
        EXPECT_EQ(closeAlert(), c.message);
        EXPECT_EQ(savedText("initialContext"), good);
    }

    // Written in the form shown, the entry is taken, and the editor then opens on it.
    ASSERT_TRUE(editAtTheWindow(R"({"vip": {"value": "oui é"}})"));
    EXPECT_FALSE(shownAlert());
    ASSERT_EQ(launcher->currentInitialContext->size(), 1u);
    EXPECT_EQ((*launcher->currentInitialContext)[0].key(), "vip");
    EXPECT_EQ((*launcher->currentInitialContext)[0].value(), pf::Value("oui é"));
    auto editor = openEditorAtTheWindow();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->textView->text(), R"({"vip": {"value": "oui é"}})");
    tapBackAtTheWindow();
    EXPECT_FALSE(shownAlert()) << "a taken text left as it stands is no change";
}

// After a restart the last text taken is in use, and the editor opens on the text it last
// refused, which it refuses again when left as it stands.
TEST_F(MainConversationTest, aRestartKeepsTheTakenInitialContextInUseAndTheRefusedTextInTheEditor) {
    addLocalBot({"A", 1, "Alpha"});
    registerBots({"A"});
    start();
    const std::string good = R"({"city": {"value": "Oslo", "formattedValue": "Oslo"}})";
    const std::string broken = R"({"city": {"value": "Oslo"}, "name": "Ada")";
    ASSERT_TRUE(editAtTheWindow(good));
    ASSERT_TRUE(editAtTheWindow(broken));
    EXPECT_EQ(closeAlert(), "Invalid JSON");

    // The defaults are read again from where they were written, by a new launcher.
    window->setRootViewController(nullptr);
    navigation.reset();
    launcher.reset();
    clock.runAll();
    pf::UserDefaults::setBackend(pf::UserDefaults::backend());
    start();

    EXPECT_EQ(openAndReadContext("A"), (std::map<std::string, std::string>{{"city", "Oslo"}}));
    auto editor = openEditorAtTheWindow();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->textView->text(), broken);
    EXPECT_TRUE(editor->textView->isFirstResponder()) << "the keyboard opens on the draft";
    tapBackAtTheWindow();
    EXPECT_EQ(closeAlert(), "Invalid JSON");
    EXPECT_EQ(openAndReadContext("A"), (std::map<std::string, std::string>{{"city", "Oslo"}}));
}

// A text in use that the editor would refuse, written by other means, is refused when the
// editor is left with it as it stands, and stays as it is.
TEST_F(MainConversationTest, aRefusedTextInUseIsRefusedWhenTheEditorIsLeftWithIt) {
    pf::UserDefaults::standard()->set("initialContext", pf::Value(std::string(R"({"vip": "oui"})")));
    start();
    auto editor = openEditorAtTheWindow();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->textView->text(), R"({"vip": "oui"})");
    tapBackAtTheWindow();
    EXPECT_EQ(closeAlert(), R"(The entry "vip" is not an object with "value". Write it as:
{"vip": {"value": "oui"}})");
    EXPECT_EQ(savedText("initialContext"), R"({"vip": "oui"})");
}

TEST_F(MainConversationTest, rowsOfferNoSwipeActions) {
    addLocalBot({"A", 1, "Alpha"});
    start();
    auto table = launcher->tableView();
    const auto index = pf::IndexPath::forRow(0, 0);
    auto trailing = launcher->trailingSwipeActionsConfigurationForRowAt(*table, index);
    ASSERT_TRUE(trailing.has_value());
    ASSERT_TRUE(*trailing);
    EXPECT_TRUE((*trailing)->actions.empty());
    auto leading = launcher->leadingSwipeActionsConfigurationForRowAt(*table, index);
    ASSERT_TRUE(leading.has_value());
    EXPECT_EQ(*leading, nullptr);
    EXPECT_EQ(table->swipeActionsConfiguration(index, true), nullptr);
}

// The editor's alerts, on a text that is no JSON or an entry in another form, close with the
// Escape key at the window as the bot store's error alerts do.
TEST_F(MainConversationTest, escapeClosesTheInitialContextEditorsAlerts) {
    start();
    for (const std::string typed : {"not json", R"({"vip": "oui"})"}) {
        SCOPED_TRACE(typed);
        ASSERT_TRUE(editAtTheWindow(typed));
        ASSERT_TRUE(shownAlert());
        EXPECT_TRUE(pf::test::pressKey(*window, pf::UIKey::escape));
        clock.runAll();
        EXPECT_FALSE(shownAlert());
        EXPECT_EQ(navigation->topViewController(), launcher);
    }
}

}  // namespace
