/*
 * Checks what a scene load destroys, keeps and creates, when it takes effect, and how named
 * messages reach components. The scenes are small JSON templates registered in SetUp or written as
 * files under the scope's data directory. Recorder components write their lifecycle calls to a
 * shared journal, and TakeJournal both returns and empties it, so a test calls it once before the
 * step it wants to observe. Outside a frame LoadScene takes effect at once; inside one it is held
 * until the frame ends.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "Recorder.h"
#include "engine/EngineTestScope.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "engine/Template.h"

using namespace engine;
using enginetest::Recorder;
using enginetest::TakeJournal;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

struct Receiver : Behaviour {
    ENGINE_COMPONENT(Receiver, Behaviour)
    std::vector<std::string> received;
    static void DescribeType(ComponentTypeBuilder<Receiver>& type) {
        type.Message("OnSdkCommandAck", &Receiver::OnAck);
    }
    // Copies the text into a string, because a string_view does not own its characters and the log
    // is read after the call.
    void OnAck(std::string_view content) { received.emplace_back(content); }
};

// Two root objects, of which Canvas has a child. The labels become the prefixes of the journal
// entries, which tells the two recorders apart.
const char* kLobby = R"({"name": "Lobby", "objects": [
  {"name": "Canvas", "tag": "MainCanvas", "children": [{"name": "UIParent"}],
   "components": [{"type": "enginetest::Recorder", "fields": {"label": "canvas"}}]},
  {"name": "Camera", "tag": "MainCamera",
   "components": [{"type": "enginetest::Recorder", "fields": {"label": "camera"}}]}
]})";

class SceneTest : public testing::Test {
protected:
    // Runs after the scope member is constructed, so the scenes are registered within that engine
    // scope. The last call discards journal entries left from before the test.
    void SetUp() override {
        SceneManager::RegisterScene("Lobby", Template::Parse(kLobby, "Lobby.json"));
        SceneManager::RegisterScene("Empty", Template::Parse(R"({"name":"Empty","objects":[]})", "Empty.json"));
        TakeJournal();
    }
    EngineTestScope scope;
};

TEST_F(SceneTest, LoadReplacesLoadedObjectsAndKeepsSurvivors) {
    auto doomed = GameObject::Create("Doomed");
    doomed->AddComponent<Recorder>();
    auto keeper = GameObject::Create("DDOLGameObject");
    auto keptChild = GameObject::Create("Child", keeper->transform());
    // The call is made on the child, yet the whole tree under keeper survives: survival is decided
    // for a root, not for a single object.
    DontDestroyOnLoad(keptChild);  // marks its root
    TakeJournal();

    SceneManager::LoadScene("Lobby");
    // Pins the order: the old object is torn down completely before the new ones wake, and a new
    // object gets Awake and OnEnable before the next one starts. The "?" prefix belongs to the
    // recorder that was given no label.
    EXPECT_THAT(TakeJournal(), ElementsAre("?.OnDisable", "?.OnDestroy", "canvas.Awake", "canvas.OnEnable",
                                           "camera.Awake", "camera.OnEnable"));
    EXPECT_TRUE(doomed.IsDestroyed());
    EXPECT_FALSE(keeper.IsDestroyed());
    EXPECT_EQ(keeper->scene(), SceneManager::GetDontDestroyOnLoadScene());
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Lobby");
    EXPECT_EQ(SceneManager::GetActiveScene().rootCount(), 2);
    EXPECT_EQ(GameObject::Find("Canvas/UIParent")->name(), "UIParent");
    EXPECT_EQ(GameObject::FindWithTag("MainCamera")->name(), "Camera");
    // The survivor has left the active scene, which is why rootCount above is 2, but a search by
    // name still finds it.
    EXPECT_EQ(SceneManager::FindByName("DDOLGameObject"), keeper);

    auto lobbyCanvas = GameObject::Find("Canvas");
    SceneManager::LoadScene("Empty");
    EXPECT_TRUE(lobbyCanvas.IsDestroyed());
    EXPECT_EQ(SceneManager::GetActiveScene().rootCount(), 0);
    EXPECT_FALSE(keptChild.IsDestroyed());
}

TEST_F(SceneTest, LoadInsideAFrameWaitsForTheFrameEnd) {
    auto loader = GameObject::Create("Loader");
    auto r = loader->AddComponent<Recorder>();
    int loaded = 0;
    auto listener = SceneManager::AddSceneLoaded([&](Scene s) {
        ++loaded;
        EXPECT_EQ(s.name(), "Lobby");
    });
    // The callback runs in the middle of a frame, on a component of the very object the load will
    // destroy. The load is therefore only noted here as pending, and the loader must still be
    // alive after the call.
    r->onUpdate = [&] {
        SceneManager::LoadScene("Lobby");
        EXPECT_FALSE(loader.IsDestroyed());
        EXPECT_EQ(SceneManager::PendingLoad(), "Lobby");
    };
    scope.Step();
    EXPECT_TRUE(loader.IsDestroyed());
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(SceneManager::PendingLoad(), "");
}

TEST_F(SceneTest, UnknownOrMalformedScenesChangeNothing) {
    auto stays = GameObject::Create("Stays");
    EXPECT_THROW(SceneManager::LoadScene("Nowhere"), std::invalid_argument);
    std::filesystem::create_directories(scope.dataDir() / "res" / "Scenes");
    // The name is a number, so parsing fails at the first object. The message has to carry both
    // the file and the path "/objects/0" within it.
    std::ofstream(scope.dataDir() / "res" / "Scenes" / "Bad.json") << R"({"objects": [{"name": 3}]})";
    std::ofstream(scope.dataDir() / "res" / "Scenes" / "Good.json") << R"({"objects": [{"name": "FromFile"}]})";
    Resources::SetRoot(scope.dataDir() / "res");
    try {
        SceneManager::LoadScene("Bad");
        FAIL();
    } catch (const TemplateError& e) {
        EXPECT_THAT(e.what(), HasSubstr("Bad.json"));
        EXPECT_THAT(e.what(), HasSubstr("/objects/0"));
    }
    // A failed load must leave the current scene as it was, so the new scene has to be parsed
    // before the old objects are destroyed.
    EXPECT_FALSE(stays.IsDestroyed());
    SceneManager::LoadScene("Good");
    EXPECT_TRUE(GameObject::Find("FromFile"));
    EXPECT_TRUE(stays.IsDestroyed());
}

TEST_F(SceneTest, MessagesReachNamedHandlersOnTheObject) {
    auto controller = GameObject::Create("GameController");
    auto receiver = controller->AddComponent<Receiver>();
    controller->AddComponent<Recorder>();
    EXPECT_TRUE(controller->SendMessage("OnSdkCommandAck", "Login {\"ok\":true}"));
    EXPECT_THAT(receiver->received, ElementsAre("Login {\"ok\":true}"));
    int errors = 0;
    auto sub = Log::Subscribe([&](const std::string& m, const std::string&, LogType t) {
        if (t == LogType::Error) {
            ++errors;
            EXPECT_EQ(m, "SendMessage Missing has no receiver!");
        }
    });
    std::thread android([] { GameObject::PostMessage("GameController", "OnSdkCommandAck", "Pay {}"); });
    // Joining first makes the size check below meaningful: the message has certainly been posted
    // by then and is waiting for the next frame.
    android.join();
    EXPECT_EQ(receiver->received.size(), 1u) << "delivered on the main thread only";
    scope.Step();
    EXPECT_THAT(receiver->received, ElementsAre("Login {\"ok\":true}", "Pay {}"));
    EXPECT_FALSE(controller->SendMessage("Missing"));
    // Also returns false, but the option suppresses the error, so the two failed sends add up to a
    // single logged error.
    EXPECT_FALSE(controller->SendMessage("Missing", {}, SendMessageOptions::DontRequireReceiver));
    EXPECT_EQ(errors, 1);
}

}  // namespace
