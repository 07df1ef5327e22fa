// Templates: nested instances with overrides, internal references, copies of live trees, and
// errors that name the file and the JSON path without leaving anything in the world.
#include "engine/core/Template.h"
#include "engine/core/Assets.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Engine;
namespace fs = std::filesystem;

namespace
{
// Builds object trees from JSON templates in a temporary assets folder and checks the resulting
// objects, the logged errors and the problem lists from validation. The test component has fields
// of many types, so one template can exercise conversions, nested lists, references and assets.
// The fixture writes the common files and points Assets at them; a test may add files of its own,
// then loads a template and instantiates or validates it. Loops that rewrite a file clear the
// asset cache before loading it again, and clear the log capture so that one case's errors can't
// satisfy the next.
enum class Kind
{
    None = -1,
    Wood = 0,
    Stone = 1
};
// Ties each enumerator to its JSON name and number. The reader takes either form, so "Stone" loads
// Stone and 0 loads Wood, while 42 names no entry and is refused with this list in the message.
TOLLBROOK_ENUM(Kind, {"None", -1}, {"Wood", 0}, {"Stone", 1})

struct Slot
{
    int count = 0;
    Kind kind = Kind::None;
    // The strings are the JSON keys. A key left out of the JSON leaves its member at the
    // initializer, so {"count": 5} gives a slot with kind None.
    void Fields(FieldVisitor& f)
    {
        f("count", count);
        f("kind", kind);
    }
};

// Component that receives the template fields under test. Its initializers matter: a template that
// leaves out a key gets these values, so the tests use other numbers to show that something was
// really read.
class Holder : public Behaviour
{
public:
    int m_hp = 1;
    float m_speed = 2.0f;
    std::string m_label;
    Kind m_kind = Kind::Wood;
    Vec3 m_offset{0};
    Color m_tint;
    LayerMask m_mask;
    std::vector<Slot> m_slots;
    Ref<GameObject> m_target;
    Ref<Holder> m_peer;
    AssetRef<Template> m_prefab;
    AssetRef<Template> m_needed;
    // Copy of m_hp taken in OnCreate. It stays -1 until creation runs, which lets a test see both
    // whether that happened and whether the fields were already filled in.
    int createdWithHp = -1;
    void OnCreate() override { createdWithHp = m_hp; }
    // Lists the fields that JSON can set; a key that isn't visited here, such as m_hpp, is
    // reported as an unknown field. createdWithHp is left out on purpose of the checks: no
    // template can set it, so its value comes from OnCreate alone.
    void Fields(FieldVisitor& f) override
    {
        f("m_hp", m_hp);
        f("m_speed", m_speed);
        f("m_label", m_label);
        f("m_kind", m_kind);
        f("m_offset", m_offset);
        f("m_tint", m_tint);
        f("m_mask", m_mask);
        f("m_slots", m_slots);
        f("m_target", m_target);
        f("m_peer", m_peer);
        f("m_prefab", m_prefab);
        // Required makes an asset that can't be loaded fail the whole tree, where m_prefab would
        // just stay unset. It doesn't make the key mandatory: the other templates here leave
        // m_needed out and still build.
        f("m_needed", m_needed, Required);
    }
};
// Templates select the class by this registered name, not by its C++ name. Messages may use the
// other one: a reference to an object without the component says "no Holder there".
TOLLBROOK_REGISTER_COMPONENT(Holder, "TestHolder");

// Gives each test a folder of templates, a layer table and a world. The world is a member, so it
// exists before SetUp runs and is destroyed after TearDown.
struct TemplateTest : ::testing::Test
{
    void SetUp() override
    {
        // The process id keeps test processes that run side by side out of each other's folder.
        // Tests within one process share the path, and TearDown removes it between them.
        root = fs::temp_directory_path() / ("tollbrook_tpl_" + std::to_string(::getpid()));
        fs::create_directories(root / "templates");
        fs::create_directories(root / "config");
        // The keys are layer numbers. Player at 6 and Enemy at 7 are what the layer and mask
        // checks rely on.
        Write(
            "config/layers.json",
            R"({"layers": {"0": "Default", "2": "Ignore Raycast", "5": "UI", "6": "Player", "7": "Enemy"}})");
        // m_target is a path inside this template, so each instance of the rock has to point at
        // its own Chunk and not at one shared by all.
        Write("templates/rock.json", R"({
            "name": "Rock", "layer": "Enemy",
            "components": [{"type": "TestHolder", "m_hp": 3, "m_target": "Chunk"}],
            "children": [{"name": "Chunk", "components": [{"type": "TestHolder", "m_hp": 1}]}]
        })");
        // Places the rock twice, under different names, so that m_peer can tell them apart.
        // Override keys are paths inside the instance; they give Rock B an m_hp of 9 and an
        // inactive Chunk while Rock A stays as its template says.
        Write("templates/field.json", R"({
            "name": "Field",
            "components": [{"type": "TestHolder", "m_peer": "Rock B", "m_kind": "Stone",
                            "m_slots": [{"count": 2, "kind": 0}, {"count": 5}],
                            "m_mask": ["Player", "Enemy"], "m_tint": "#ff000080", "m_offset": [1, 2, 3]}],
            "children": [
                {"template": "templates/rock.json", "name": "Rock A", "position": [1, 0, 0]},
                {"template": "templates/rock.json", "name": "Rock B", "position": [2, 0, 0],
                 "overrides": {"": {"TestHolder": {"m_hp": 9}}, "Chunk": {"active": false}}}
            ]
        })");
        // Must be read before SetRoot replaces it, because TearDown puts it back for later tests
        // in this process.
        savedRoot = Assets::Root();
        Assets::SetRoot(root.string());
        // The layer table is read from under the assets root, so this has to follow SetRoot for
        // the names written above to be known.
        Layers::Reload();
        Log::ClearCapture();
    }
    void TearDown() override
    {
        // The root is restored before the layers are reloaded, so that they come from the old root
        // again; the folder goes last, when nothing reads from it any more.
        Assets::SetRoot(savedRoot);
        Layers::Reload();
        fs::remove_all(root);
    }
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the next call reads it. An existing file is replaced, which lets a loop reuse one path. The
    // folder must already exist, since ofstream creates files but not directories.
    void Write(const std::string& rel, const std::string& text) { std::ofstream(root / rel) << text; }
    std::shared_ptr<Template> Load(const std::string& path)
    {
        std::string error;
        auto t = Template::LoadAsset(path, error);
        // ASSERT_TRUE can't be used in a function that returns a value, so a failed load is
        // recorded with its error text and the null result still goes to the caller.
        EXPECT_TRUE(t) << error;
        return t;
    }

    fs::path root;
    std::string savedRoot;
    World world;
};
} // namespace

TEST_F(TemplateTest, NestedInstancesTakeOverridesAndResolveReferencesInTheirOwnFile)
{
    auto t = Load("templates/field.json");
    GameObject* field = Instantiate(*t);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->name(), "Field(Clone)");
    auto* holder = field->GetComponent<Holder>();
    EXPECT_EQ(holder->m_kind, Kind::Stone);
    ASSERT_EQ(holder->m_slots.size(), 2u);
    EXPECT_EQ(holder->m_slots[0].kind, Kind::Wood) << "a number that names a value";
    EXPECT_EQ(holder->m_slots[1].count, 5);
    EXPECT_EQ(holder->m_slots[1].kind, Kind::None) << "a missing member keeps its default";
    // Player is layer 6 and Enemy layer 7, so the mask is 64 + 128 = 192.
    EXPECT_EQ(holder->m_mask.value, (1u << 6) | (1u << 7));
    // The last two hex digits of #ff000080 are the alpha: 0x80 is 128, which gives about 0.502.
    EXPECT_NEAR(holder->m_tint.a, 128 / 255.0f, 1e-6f);

    Transform* rockA = field->transform()->Find("Rock A");
    Transform* rockB = field->transform()->Find("Rock B");
    ASSERT_TRUE(rockA && rockB);
    // field.json states no layer for this instance; 7 is the Enemy layer taken from rock.json.
    EXPECT_EQ(rockA->gameObject()->layer(), 7);
    EXPECT_EQ(rockB->position(), Vec3(2, 0, 0));
    auto* b = rockB->gameObject()->GetComponent<Holder>();
    EXPECT_EQ(b->m_hp, 9);
    EXPECT_EQ(b->createdWithHp, 9) << "creation runs after every field and override is in place";
    // Rock A has no overrides and keeps the template's 3, so the 9 given to Rock B didn't leak
    // into the template they share.
    EXPECT_EQ(rockA->gameObject()->GetComponent<Holder>()->m_hp, 3);
    EXPECT_EQ(holder->m_peer.Get(), b) << "outer reference into a nested instance";
    // The nested template's own reference points into its own copy.
    EXPECT_EQ(b->m_target.Get(), rockB->Find("Chunk")->gameObject());
    EXPECT_FALSE(rockB->Find("Chunk")->gameObject()->activeSelf());
    EXPECT_TRUE(rockA->Find("Chunk")->gameObject()->activeSelf());
    EXPECT_EQ(rockB->Find("Chunk")->gameObject()->GetComponent<Holder>()->createdWithHp, -1)
        << "an inactive object is not created yet";
}

TEST_F(TemplateTest, AnInstanceAddsComponentsAndChildrenAndNestsThroughSeveralFiles)
{
    // window -> frame -> rock -> (chunk): the window states only what differs from its frame.
    Write("templates/frame.json", R"({"template": "templates/rock.json", "name": "Frame",
        "overrides": {"": {"TestHolder": {"m_hp": 4}}},
        "children": [{"template": "templates/rock.json", "name": "Corner"}]})");
    // The window adds a second TestHolder to the one that comes from the rock through the frame,
    // and a whole second frame as its child. The override on that child goes two levels down, to
    // the Chunk of the Corner that frame.json added.
    Write("templates/window.json", R"({"template": "templates/frame.json", "name": "Window",
        "components": [{"type": "TestHolder", "m_hp": 7, "m_target": "Close", "m_peer": "Corner"}],
        "children": [{"template": "templates/frame.json", "name": "Close",
                      "overrides": {"Corner/Chunk": {"active": false}}}]})");
    auto t = Load("templates/window.json");
    EXPECT_EQ(t->Name(), "Window");
    GameObject* window = Instantiate(*t);
    ASSERT_NE(window, nullptr);
    const auto holders = window->GetComponents<Holder>();
    // The inherited component comes first and the window's own second; the index checks below
    // depend on that order.
    ASSERT_EQ(holders.size(), 2u);
    EXPECT_EQ(holders[0]->m_hp, 4) << "the frame's override of the rock";
    // The rock, the frame and the window share one root object, so the rock's own "Chunk" path now
    // resolves to the window's direct child.
    EXPECT_EQ(holders[0]->m_target.Get(), window->transform()->Find("Chunk")->gameObject());
    EXPECT_EQ(holders[1]->m_hp, 7);
    Transform* close = window->transform()->Find("Close");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(holders[1]->m_target.Get(), close->gameObject()) << "paths start at the file's root instance";
    EXPECT_EQ(holders[1]->m_peer.Get(),
              window->transform()->Find("Corner")->gameObject()->GetComponent<Holder>());
    EXPECT_FALSE(close->Find("Corner/Chunk")->gameObject()->activeSelf());
    // The override belongs to the Close instance, so the window's own Corner keeps an active
    // Chunk.
    EXPECT_TRUE(window->transform()->Find("Corner/Chunk")->gameObject()->activeSelf());

    // Holds two mistakes at once, to show that validation goes on after the first. The component
    // is reported before the children, although children is written earlier in the text.
    Write("templates/bad.json", R"({"template": "templates/frame.json", "children": {"name": "x"},
        "components": [{"type": "NoSuchThing"}]})");
    const auto errors = TemplateBuilder::Validate(
        nlohmann::json::parse(R"({"template": "templates/bad.json"})"), "outer.json");
    // Both messages start with bad.json and not with outer.json, since the path is given in the
    // file that contains the mistake.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "templates/bad.json: $.components[0].type: unknown component \"NoSuchThing\"");
    EXPECT_EQ(errors[1], "templates/bad.json: $.children: expected a list of objects");
}

TEST_F(TemplateTest, CopyOfALiveTreeKeepsFieldsAndRemapsInternalReferences)
{
    auto t = Load("templates/rock.json");
    GameObject* original = Instantiate(*t);
    // Changed on the live object and not in the template: a copy that went back to the template
    // would show 3 instead of 42.
    original->GetComponent<Holder>()->m_hp = 42;
    GameObject* copy = Instantiate(original);
    ASSERT_NE(copy, nullptr);
    auto* h = copy->GetComponent<Holder>();
    EXPECT_EQ(h->m_hp, 42);
    // The copied reference has to move to the copy's own Chunk. Copying the pointer as it is would
    // leave it on the original's child, which the next check rules out.
    EXPECT_EQ(h->m_target.Get(), copy->transform()->Find("Chunk")->gameObject());
    EXPECT_NE(h->m_target.Get(), original->transform()->Find("Chunk")->gameObject());
}

TEST_F(TemplateTest, BrokenTemplatesNameFileAndPathAndLeaveNothingBehind)
{
    struct Case
    {
        const char* name;
        const char* json;
        const char* expected; // fragment of the error
    };
    // Each expected text starts with the file and the JSON path down to the bad value, list
    // indexes included, as in $.children[0].components[0].m_slots[0].count. Each document has one
    // mistake, so the message can't come from another.
    const Case cases[] = {
        {"unknown component", R"({"name": "X", "components": [{"type": "Nope"}]})",
         "bad.json: $.components[0].type: unknown component \"Nope\""},
        {"unknown field", R"({"name": "X", "components": [{"type": "TestHolder", "m_hpp": 1}]})",
         "bad.json: $.components[0].m_hpp: unknown field"},
        {"wrong type", R"({"name": "X", "components": [{"type": "TestHolder", "m_hp": "many"}]})",
         "bad.json: $.components[0].m_hp: expected a whole number"},
        {"wrong enum", R"({"name": "X", "components": [{"type": "TestHolder", "m_kind": "Gold"}]})",
         "bad.json: $.components[0].m_kind: unknown value \"Gold\""},
        {"enum number naming no value",
         R"({"name": "X", "components": [{"type": "TestHolder", "m_kind": 42}]})",
         "bad.json: $.components[0].m_kind: unknown value 42 (one of: -1 None, 0 Wood, 1 Stone)"},
        {"negative enum number", R"({"name": "X", "components": [{"type": "TestHolder", "m_kind": -3}]})",
         "bad.json: $.components[0].m_kind: unknown value -3"},
        {"dangling reference",
         R"({"name": "X", "children": [{"name": "A"}], "components": [{"type": "TestHolder", "m_target": "A/B"}]})",
         "bad.json: $.components[0].m_target: dangling reference \"A/B\""},
        {"reference to an object without the component, named readably",
         R"({"name": "X", "children": [{"name": "A"}], "components": [{"type": "TestHolder", "m_peer": "A"}]})",
         "bad.json: $.components[0].m_peer: dangling reference \"A\" (no Holder there)"},
        {"nested error",
         R"({"name": "X", "children": [{"name": "A", "components": [{"type": "TestHolder", "m_slots": [{"count": true}]}]}]})",
         "bad.json: $.children[0].components[0].m_slots[0].count: expected a whole number"},
        {"a root instance of a missing template", R"({"template": "templates/none.json"})",
         "bad.json: $.template: missing asset: templates/none.json"},
        {"unknown layer", R"({"name": "X", "layer": "Lava"})", "bad.json: $.layer: unknown layer"},
    };
    for (const Case& c : cases)
    {
        Write("templates/bad.json", c.json);
        // bad.json has new text in each case; without this, LoadAsset could hand back the template
        // cached from the case before.
        Assets::ClearCache();
        Log::ClearCapture();
        // Counted before building, so objects left over from a half-built tree show up as a
        // difference afterwards.
        const size_t before = world.ObjectCount();
        std::string error;
        auto t = Template::LoadAsset("templates/bad.json", error);
        // Loading succeeds even for these documents: they are well-formed JSON, and their mistakes
        // come out when the tree is built.
        ASSERT_TRUE(t) << c.name;
        EXPECT_EQ(Instantiate(*t), nullptr) << c.name;
        EXPECT_TRUE(Log::Contains(c.expected, LogLevel::Error)) << c.name << ": expected " << c.expected;
        EXPECT_EQ(world.ObjectCount(), before) << c.name << ": a broken template left objects behind";
    }
}

// A broken nested instance is left out with its errors; the tree around it is built without it.
TEST_F(TemplateTest, ABrokenNestedInstanceIsLeftOutAndTheRestIsBuilt)
{
    // The mistake is in the rock's own file, so errors about it must name broken_rock.json and not
    // the file that places it.
    Write("templates/broken_rock.json",
          R"({"name": "Rock", "components": [{"type": "TestHolder", "m_hp": "x"}]})");
    struct Case
    {
        const char* name;
        // A complete JSON object as text. The loop skips its opening brace with c.child + 1 and
        // puts the rest after "name": "Broken", so the text must start with a brace and hold at
        // least one member for the result to parse.
        const char* child;
        const char* expected; // fragment of the logged error
    };
    // The cases differ in where the failure starts: in finding the file, in its content, in an
    // override, or one instance further down. The self include must end in an error and not in
    // endless recursion.
    const Case cases[] = {
        {"missing template", R"({"template": "templates/none.json"})", "missing asset: templates/none.json"},
        {"broken template", R"({"template": "templates/broken_rock.json"})",
         "templates/broken_rock.json: $.components[0].m_hp: expected a whole number"},
        {"self include", R"({"template": "templates/bad.json"})", "includes itself"},
        {"bad override", R"({"template": "templates/rock.json", "overrides": {"Chunk": {"Nope": {}}}})",
         "unknown component"},
        {"instance of a broken instance", R"({"template": "templates/mid_broken.json"})", "m_hp"},
    };
    // Its root is an instance of the broken rock, so the failure has to pass through one more file
    // before it reaches bad.json.
    Write("templates/mid_broken.json", R"({"template": "templates/broken_rock.json"})");
    for (const Case& c : cases)
    {
        // The root refers into the broken part: that reference stays unset, with a warning.
        Write("templates/bad.json",
              std::string(R"({"name": "X", "components": [{"type": "TestHolder", "m_target": "Broken/Chunk"}],
                              "children": [{"name": "Kept"}, {"name": "Broken", )") +
                  (c.child + 1) + R"(, {"template": "templates/rock.json", "name": "Fine"}]})");
        // And so does an instance of it that overrides something inside the broken part.
        Write("templates/over.json",
              R"({"template": "templates/bad.json", "overrides": {"Broken/Chunk": {"active": false}}})");
        // over.json keeps its text, but it builds on bad.json, which has just changed; one clear
        // covers both loads.
        Assets::ClearCache();
        Log::ClearCapture();
        std::string error;
        auto t = Template::LoadAsset("templates/bad.json", error);
        ASSERT_TRUE(t) << c.name;
        GameObject* root = Instantiate(*t);
        ASSERT_NE(root, nullptr) << c.name << ": the parent tree goes on";
        // bad.json lists Kept, Broken and Fine, so 3 - 1 = 2 children are left.
        EXPECT_EQ(root->transform()->childCount(), 2) << c.name << ": only the broken instance is left out";
        EXPECT_NE(root->transform()->Find("Kept"), nullptr) << c.name;
        EXPECT_NE(root->transform()->Find("Fine"), nullptr) << c.name;
        EXPECT_TRUE(Log::Contains("bad.json: $.children[1]: left out the instance of", LogLevel::Error))
            << c.name;
        EXPECT_TRUE(Log::Contains(c.expected, LogLevel::Error)) << c.name << ": expected " << c.expected;
        EXPECT_FALSE(root->GetComponent<Holder>()->m_target) << c.name;
        // Counted and not just searched for: one unset reference has to give exactly one message.
        EXPECT_EQ(
            Log::Count("bad.json: $.components[0].m_target: \"Broken/Chunk\" was in the left-out instance "
                       "at \"Broken\"; the reference stays unset"),
            1)
            << c.name;
        // `assets check` still names the problem.
        const auto problems = TemplateBuilder::Validate(t->Json(), "templates/bad.json");
        EXPECT_FALSE(problems.empty()) << c.name;
        // The world is shared by all the cases, so each tree is removed before the next one is
        // built.
        Object::DestroyImmediate(root);
        auto over = Template::LoadAsset("templates/over.json", error);
        ASSERT_TRUE(over) << error;
        // Clears what building bad.json logged, so the warning checked below comes from building
        // over.json.
        Log::ClearCapture();
        GameObject* overRoot = Instantiate(*over);
        EXPECT_NE(overRoot, nullptr) << c.name << ": an override into the broken part is skipped";
        EXPECT_TRUE(
            Log::Contains("\"Broken/Chunk\" was in the left-out instance at \"Broken\"; its overrides are "
                          "skipped",
                          LogLevel::Warning))
            << c.name;
        // The check above is an EXPECT, which goes on after a failure, so overRoot may still be
        // null here.
        if (overRoot) Object::DestroyImmediate(overRoot);
    }
}

// An asset field that can't be loaded is left out: the component stays without it (the path kept
// for messages), the error names the file and the JSON path, and the tree is built; `assets
// check` reports it. A field the component declares it can't do without fails the tree.
TEST_F(TemplateTest, AnAssetThatCantBeLoadedCostsOnlyItselfUnlessItsComponentNeedsIt)
{
    // The text stops inside a key, so this asset exists but can't be parsed, unlike none.json,
    // which isn't there at all.
    Write("templates/cut.json", R"({"name": "Cut", "chil)");
    struct Case
    {
        const char* field;
        const char* asset;
        // Whether the tree survives the failed asset: true for m_prefab, false for m_needed, which
        // is marked Required.
        bool builds;
        const char* expected;
    };
    const Case cases[] = {
        {"m_prefab", "templates/none.json", true,
         "x.json: $.children[0].components[0].m_prefab: left out templates/none.json, which can't be loaded: "
         "missing asset"},
        {"m_prefab", "templates/cut.json", true,
         "left out templates/cut.json, which can't be loaded: "
         "templates/cut.json:1:"},
        {"m_needed", "templates/none.json", false,
         "x.json: $.children[0].components[0].m_needed: missing asset"},
    };
    for (const Case& c : cases)
    {
        Log::ClearCapture();
        // The build runs with no collector set, and its errors are looked for in the log.
        JsonFieldReader::CollectRangeProblems(nullptr);
        // In nlohmann's initializer lists, a list made up of pairs that start with a string
        // becomes an object, and other lists become arrays. The number of braces therefore decides
        // that children is an array of two objects and components an array of one.
        const nlohmann::json node = {
            {"name", "X"},
            {"children",
             {{{"name", "Part"}, {"components", {{{"type", "TestHolder"}, {c.field, c.asset}}}}},
              {{"name", "Other"}}}}};
        // The template comes from memory; the name passed here is the file name that appears in
        // the messages.
        GameObject* x = Instantiate(*Template::FromJson(node, "x.json"));
        EXPECT_TRUE(Log::Contains(c.expected, LogLevel::Error)) << c.field << " " << c.asset;
        // A problem can arrive through the collector or in Validate's return value. Both go into
        // one list, so the expected size of 1 also shows that it isn't reported twice.
        std::vector<std::string> problems;
        JsonFieldReader::CollectRangeProblems(&problems);
        for (std::string& p : TemplateBuilder::Validate(node, "x.json"))
            problems.push_back(std::move(p));
        // The reader was given the address of a local vector, so it is taken back before problems
        // goes out of scope at the end of this pass.
        JsonFieldReader::CollectRangeProblems(nullptr);
        ASSERT_EQ(problems.size(), 1u) << c.field << " " << c.asset;
        EXPECT_NE(problems[0].find(c.expected), std::string::npos) << problems[0];
        // A missing required asset fails the whole tree, so there is no part to inspect and
        // nothing to destroy.
        if (!c.builds)
        {
            EXPECT_EQ(x, nullptr) << c.field;
            continue;
        }
        ASSERT_NE(x, nullptr) << c.asset;
        Holder* h = x->transform()->Find("Part")->gameObject()->GetComponent<Holder>();
        ASSERT_NE(h, nullptr);
        EXPECT_FALSE(h->m_prefab);
        EXPECT_EQ(h->m_prefab.Path(), c.asset);
        EXPECT_NE(x->transform()->Find("Other"), nullptr);
        Object::DestroyImmediate(x);
    }
}

TEST_F(TemplateTest, OverridesOnAnInstanceOfNestingTemplatesNameTheOuterFile)
{
    // Building the inner files grows the stack of files being built; the outer file's name must
    // survive that for the overrides applied afterwards (a dangling name crashed `assets check`).
    Write("templates/mid.json", R"({"name": "Mid", "children": [{"template": "templates/rock.json"},
        {"template": "templates/rock.json", "name": "R2"}, {"template": "templates/rock.json", "name": "R3"}]})");
    // The override of R2/Chunk is valid and the one on R3 names an unknown component, so one error
    // is expected. It belongs to outer.json, where the overrides are written, and not to mid.json
    // or level.json.
    Write("templates/outer.json", R"({"name": "Outer", "children": [{"template": "templates/mid.json",
        "overrides": {"R2/Chunk": {"active": false}, "R3": {"Nope": {}}}}]})");
    const std::vector<std::string> errors = TemplateBuilder::Validate(
        nlohmann::json::parse(R"({"template": "templates/outer.json"})"), "level.json");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("templates/outer.json: $.children[0].overrides[\"R3\"].Nope: unknown component"),
              std::string::npos)
        << errors[0];
}

TEST_F(TemplateTest, MalformedJsonNamesFileLineAndColumn)
{
    Write("templates/broken.json", "{\n  \"name\": \"X\",\n  \"components\": [\n}");
    std::string error;
    EXPECT_FALSE(Template::LoadAsset("templates/broken.json", error));
    EXPECT_NE(error.find("templates/broken.json:4:1: malformed JSON"), std::string::npos) << error;
    // A path that climbs out of the root is refused with a message of its own, whether or not such
    // a file exists.
    EXPECT_FALSE(Template::LoadAsset("../outside.json", error));
    EXPECT_NE(error.find("must not leave the assets folder"), std::string::npos);
}

TEST_F(TemplateTest, AssetsCheckReportsEveryBadFile)
{
    Write("templates/bad.json", R"({"name": "X", "components": [{"type": "Nope"}]})");
    Write("config/broken.json", "{");
    // Takes over the files under templates/ during CheckAll; the strings it returns join the other
    // problems.
    Assets::RegisterValidator("templates/",
                              [](const std::string& path)
                              {
                                  nlohmann::json j;
                                  std::string error;
                                  // Without parsed JSON there is no tree to validate, so the read
                                  // error is returned as the single problem.
                                  if (!Assets::ReadJson(path, j, error))
                                      return std::vector<std::string>{error};
                                  return TemplateBuilder::Validate(j, path);
                              });
    const auto problems = Assets::CheckAll(root.string());
    auto has = [&](const std::string& s)
    {
        for (auto& p : problems)
            if (p.find(s) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has("templates/bad.json: $.components[0].type: unknown component"));
    EXPECT_TRUE(has("config/broken.json:1:2: malformed JSON"));
    EXPECT_FALSE(has("templates/field.json"));
    // Checking must report problems without creating objects in the fixture's world.
    EXPECT_EQ(world.ObjectCount(), 0u);
}
