/*
 * Builds object trees from JSON templates and from live objects, and checks the result down to
 * single references. The test components registered before each test supply the reader that fills
 * a component from its fields and the writer that copies it back out; cloning a live object needs
 * both. Most tests share one template, kPanel, whose references cross the tree in several ways.
 * References must lead into the instance being built, fields must be set before Awake runs, and a
 * failed build must leave no root object behind. Component registrations and the template asset
 * loader are shared state, which the tests set up again or put back.
 */
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/ObjectTemplates.h"
#include "engine/assets/Resources.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/TransformFields.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/Errors.h"

#include "tests/support/SampleMedia.h"
#include "tests/unit/assets/PackageFixture.h"

#include <gtest/gtest.h>

namespace {

using engine::GameObject;
using engine::Instantiate;
using engine::ObjectTemplate;
using engine::TemplateValue;
using engine::TemplateWriter;

// A saved record holding an object and some of its components, like a view's
// list of the elements its code needs.
struct Element {
    std::shared_ptr<GameObject> target;
    // Held as the base type, since one list may mix component types; kPanel puts a Marker and a
    // transform in it.
    std::vector<std::shared_ptr<engine::Component>> components;
};

// Has one field for each kind of value the tests need: number, text, object, component, list of
// objects, list of records and asset. A new field has to be added to both the reader and the
// writer below, or clones will lose it.
class Mover : public engine::Behaviour {
public:
    float speed = 0;
    std::string label;
    std::shared_ptr<GameObject> target;
    std::shared_ptr<Mover> buddy;
    std::vector<std::shared_ptr<GameObject>> waypoints;
    std::vector<Element> elements;
    std::shared_ptr<engine::Sprite> icon;
    // Recorded during Awake, because checking target afterwards could not tell whether it was set
    // in time.
    bool awakeSawTarget = false;
    int awakeCount = 0;

protected:
    void Awake() override {
        ++awakeCount;
        awakeSawTarget = target != nullptr;
    }
};

// Has no data, so two on one object differ only by position, which is what the "index" of a
// reference is tested with.
class Marker : public engine::Component {};

// A transform type of its own, as the UI's rectangles are.
class Frame : public engine::Transform {
public:
    float width = 0;
};

// Runs before each test, so registering a type again must work. It also restores Marker after the
// test that renames and removes it.
void RegisterTestComponents() {
    engine::ComponentRegistry::Register<Mover>(
        "Mover",
        [](Mover& m, const TemplateValue& f) {
            f.Read("speed", m.speed);
            f.Read("label", m.label);
            // A Mover without a target in its template must still load, so an absent reference
            // reads as null. A reference that is present but leads nowhere is an error.
            m.target = f["target"].AsGameObject();
            m.buddy = f["buddy"].AsComponent<Mover>();
            auto points = f["waypoints"];
            // A null entry is pushed as a null pointer and keeps its place. An absent list has
            // size 0, as for the Movers in kPanel that have no waypoints.
            for (size_t i = 0; i < points.size(); ++i) m.waypoints.push_back(points[i].AsGameObject());
            auto elements = f["elements"];
            for (size_t i = 0; i < elements.size(); ++i) {
                Element e{elements[i]["target"].AsGameObject(), {}};
                auto comps = elements[i]["components"];
                // Accepts a component of whatever type the reference names, unlike
                // AsComponent<Mover> above, which refuses a Marker.
                for (size_t k = 0; k < comps.size(); ++k) e.components.push_back(comps[k].AsComponentAny());
                m.elements.push_back(std::move(e));
            }
            m.icon = f["icon"].AsAsset<engine::Sprite>();
        },
        [](const Mover& m, TemplateWriter& f) {
            f.Set("speed", m.speed);
            f.Set("label", m.label);
            f.Set("target", m.target);
            f.Set("buddy", m.buddy);
            f.Set("waypoints", m.waypoints);
            // Adds one record to the list for each element. With no elements the field is never
            // written, which reads back as an empty list.
            for (auto& e : m.elements)
                f.AppendRecord("elements", [&](TemplateWriter& w) {
                    w.Set("target", e.target);
                    w.Set("components", e.components);
                });
            f.Set("icon", m.icon);
        });
    engine::ComponentRegistry::Register<Marker>("Marker");
    engine::ComponentRegistry::Register<Frame>(
        "Frame",
        [](Frame& t, const TemplateValue& f) {
            // The inherited fields must be read here, since this reader is the one used for a
            // Frame; without this call the localScale in kPanel would be lost. The writer has the
            // matching call.
            engine::ReadTransformFields(t, f);
            f.Read("width", t.width);
        },
        [](const Frame& t, TemplateWriter& f) {
            engine::WriteTransformFields(t, f);
            f.Set("width", t.width);
        });
}

// The source is what error messages call the template, while "Test" is only the asset's name.
std::shared_ptr<ObjectTemplate> Template(const std::string& json, const std::string& source = "Prefabs/Test") {
    return ObjectTemplate::FromJson("Test", json, source);
}

// Paths start at the top object: "" is Panel itself, and "Content/Item[1]" is the second child
// named Item, counting from 0. "component" picks a component on that object, and "index" one among
// those of the same type. The three Movers differ on purpose: one complete, one disabled, one on
// an inactive object. Panel and Content both have scale 2, so a local scale mistaken for a world
// scale would show as 4.
const char* kPanel = R"({"root": {
  "name": "Panel",
  "components": [
    {"type": "Frame", "fields": {"width": 300, "localScale": [2, 2, 1]}},
    {"type": "Mover", "fields": {
        "speed": 2.5, "label": "main",
        "target": {"$ref": "Content/Item[1]"},
        "buddy": {"$ref": "Content/Item", "component": "Mover"},
        "waypoints": [{"$ref": ""}, {"$ref": "Content"}, null],
        "elements": [{"target": {"$ref": "Content/Item[1]"},
                      "components": [{"$ref": "Content/Item[1]", "component": "Marker", "index": 1},
                                     {"$ref": "Content/Item[1]", "component": "Transform"}]}]}}],
  "children": [
    {"name": "Content",
     "components": [{"type": "Transform", "fields": {"localPosition": [1, 2, 3], "localScale": [2, 2, 1]}}],
     "children": [
        {"name": "Item", "components": [{"type": "Mover", "enabled": false, "fields": {"label": "first"}}]},
        {"name": "Item", "components": [{"type": "Marker"}, {"type": "Marker"}]},
        {"name": "Hidden", "active": false, "components": [{"type": "Mover"}]}]}]}})";

class ObjectTemplateTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Engine::Instance().UseManualClock();
        RegisterTestComponents();
    }
    void TearDown() override { engine::Engine::Instance().Reset(); }
    // Counts only objects without a parent. A leftover tree shows up as one more root, however
    // many objects it has.
    size_t RootCount() const { return engine::Engine::Instance().rootObjects().size(); }
};

// Child order, the enabled and active flags and repeated components must all come out as written.
// The new object's name is the top object's name plus "(Clone)", not the name of the template.
TEST_F(ObjectTemplateTest, BuildsTheTreeWithItsComponentsAndFields) {
    auto panel = Instantiate(Template(kPanel));
    EXPECT_EQ(panel->name(), "Panel(Clone)");
    EXPECT_TRUE(panel->activeInHierarchy());
    auto frame = std::dynamic_pointer_cast<Frame>(panel->transform());
    ASSERT_NE(frame, nullptr) << "a transform type of its own replaces the transform";
    EXPECT_EQ(frame->width, 300);
    EXPECT_EQ(frame->localScale(), engine::Vector3(2, 2, 1));

    auto content = panel->transform()->Find("Content");
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->localPosition(), engine::Vector3(1, 2, 3));
    EXPECT_EQ(content->localScale(), engine::Vector3(2, 2, 1));
    ASSERT_EQ(content->childCount(), 3);
    auto first = content->GetChild(0)->gameObject();
    auto second = content->GetChild(1)->gameObject();
    auto hidden = content->GetChild(2)->gameObject();
    EXPECT_FALSE(first->GetComponent<Mover>()->enabled());
    EXPECT_EQ(first->GetComponent<Mover>()->label, "first");
    EXPECT_EQ(second->GetComponents<Marker>().size(), 2u);
    EXPECT_FALSE(hidden->activeSelf());
    EXPECT_EQ(hidden->GetComponent<Mover>()->awakeCount, 0) << "an inactive object is not awoken";

    auto mover = panel->GetComponent<Mover>();
    EXPECT_FLOAT_EQ(mover->speed, 2.5f);
    EXPECT_EQ(mover->label, "main");
    // Awake must run exactly once, however many objects the tree has.
    EXPECT_EQ(mover->awakeCount, 1);
    EXPECT_TRUE(mover->awakeSawTarget) << "fields are read before Awake";
}

// Two instances of one template show that references are resolved anew for each build. If they
// were stored in the template, b would point into a.
TEST_F(ObjectTemplateTest, ReferencesPointIntoTheirOwnInstance) {
    auto tpl = Template(kPanel);
    auto a = Instantiate(tpl);
    auto b = Instantiate(tpl);
    for (auto& panel : {a, b}) {
        SCOPED_TRACE(panel->instanceId());
        auto content = panel->transform()->Find("Content");
        auto first = content->GetChild(0)->gameObject();
        auto second = content->GetChild(1)->gameObject();
        auto m = panel->GetComponent<Mover>();
        EXPECT_EQ(m->target, second) << "\"Item[1]\" is the second child named Item";
        EXPECT_EQ(m->buddy, first->GetComponent<Mover>());
        // In template order: "" gives the top object, "Content" its child, and the null entry
        // stays null.
        EXPECT_EQ(m->waypoints, (std::vector<std::shared_ptr<GameObject>>{panel, content->gameObject(), nullptr}));
        ASSERT_EQ(m->elements.size(), 1u);
        EXPECT_EQ(m->elements[0].target, second);
        ASSERT_EQ(m->elements[0].components.size(), 2u);
        EXPECT_EQ(m->elements[0].components[0], second->GetComponents<Marker>()[1]) << "index picks among the same type";
        // The second Item lists no transform in kPanel, yet the reference resolves, because an
        // object has a transform anyway.
        EXPECT_EQ(m->elements[0].components[1], second->transform());
    }
    EXPECT_NE(a->GetComponent<Mover>()->target, b->GetComponent<Mover>()->target);
}

TEST_F(ObjectTemplateTest, PlacesTheTreeUnderAParentKeepingLocalValues) {
    auto canvas = GameObject::Create("UICanvas");
    // The parent stands away from the origin so that the two ways of attaching differ. Keeping
    // local values leaves the panel at (5, 0, 0); keeping its world place would turn that into
    // (-95, -50, 0).
    canvas->transform()->SetLocalPosition({100, 50, 0});
    auto tpl = Template(R"({"root":{"name":"P","components":[{"type":"Transform","fields":{"localPosition":[5,0,0]}}]}})");
    auto panel = Instantiate(tpl, canvas->transform());
    EXPECT_EQ(panel->transform()->parent(), canvas->transform());
    EXPECT_EQ(panel->transform()->localPosition(), engine::Vector3(5, 0, 0));
    EXPECT_EQ(canvas->transform()->GetChild(canvas->transform()->childCount() - 1), panel->transform()) << "last child";

    // Here the top object itself is inactive, so nothing in the tree may wake.
    auto inactive = Instantiate(Template(R"({"root":{"name":"Off","active":false,"components":[{"type":"Mover"}]}})"));
    EXPECT_FALSE(inactive->activeSelf());
    EXPECT_EQ(inactive->GetComponent<Mover>()->awakeCount, 0);
}

TEST_F(ObjectTemplateTest, FailuresNameTheTemplateAndTheFieldAndLeaveNothingBehind) {
    // Messages go from template to object path, component and field, and list positions count from
    // 0. For example, "elements[0].components[0]" is the first component of the first element, and
    // "number 1" means a second Marker where the object has just one. The expected text is often
    // only the end of the message, so the case names the part it is about.
    struct Case { const char* what; const char* json; const char* expected; } cases[] = {
        {"unknown type", R"({"root":{"name":"P","children":[{"name":"C","components":[{"type":"Nope"}]}]}})",
         R"(template "Prefabs/Test": object "P/C": field "components[0].type": unknown component type "Nope")"},
        {"broken object reference", R"({"root":{"name":"P","components":[{"type":"Mover","fields":{"target":{"$ref":"Missing/Child"}}}]}})",
         R"(template "Prefabs/Test": object "P", component "Mover": field "target": broken reference: no object at "Missing/Child")"},
        {"missing component", R"({"root":{"name":"P","components":[{"type":"Mover","fields":{"buddy":{"$ref":"","component":"Marker"}}}]}})",
         R"(field "buddy": broken reference: "" has no component "Marker")"},
        {"component index out of range", R"({"root":{"name":"P","components":[{"type":"Marker"},{"type":"Mover","fields":{"elements":[{"components":[{"$ref":"","component":"Marker","index":1}]}]}}]}})",
         R"(field "elements[0].components[0]": broken reference: "" has no component "Marker" number 1)"},
        {"wrong component type", R"({"root":{"name":"P","components":[{"type":"Marker"},{"type":"Mover","fields":{"buddy":{"$ref":"","component":"Marker"}}}]}})",
         R"(field "buddy": refers to a Marker, not a Mover)"},
        {"wrong value type", R"({"root":{"name":"P","components":[{"type":"Mover","fields":{"speed":"fast"}}]}})",
         R"(field "speed": needs a number)"},
        {"list expected", R"({"root":{"name":"P","components":[{"type":"Mover","fields":{"waypoints":{"$ref":""}}}]}})",
         R"(field "waypoints": is not a list)"},
        {"outside reference in a file", R"({"root":{"name":"P","components":[{"type":"Mover","fields":{"target":{"$extern":0}}}]}})",
         R"(field "target": broken reference)"},
        {"missing asset", R"({"root":{"name":"P","components":[{"type":"Mover","fields":{"icon":{"$asset":"Images/None"}}}]}})",
         R"(field "icon": broken reference: no asset of the field's type at "Images/None")"},
        {"two transforms", R"({"root":{"name":"P","components":[{"type":"Transform"},{"type":"Frame"}]}})",
         R"(object "P": field "components[1].type": an object has one transform)"},
        {"bad children", R"({"root":{"name":"P","children":{}}})", R"(object "P": field "children": is not a list)"},
        {"bad enabled flag", R"({"root":{"name":"P","components":[{"type":"Mover","enabled":1}]}})",
         R"(field "components[0].enabled": needs true or false)"},
        {"no top object", R"({"objects":[]})", R"(field "root": the template has no top object)"},
    };
    // Taken once before the loop: every case must return to this count, so a leak in one is not
    // hidden by the next.
    const size_t before = RootCount();
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            // Reading and building are both inside the try, so a case may fail at either step, as
            // long as the error has the right type and text.
            Instantiate(Template(c.json));
            // Without this, a template that loads without an error would pass unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const engine::InvalidDataException& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
            // rfind from position 0 can match only at the start, so the message has to begin with
            // the template.
            EXPECT_EQ(std::string(e.what()).rfind("template \"Prefabs/Test\"", 0), 0u) << e.what();
        }
        EXPECT_EQ(RootCount(), before) << "the partly built tree is gone";
    }
}

// The object is changed after it was built, so the clone can match only if live values are copied
// and not the template's. References to objects inside the tree move to their counterparts in the
// clone, while objects outside and assets are shared.
TEST_F(ObjectTemplateTest, CloneCopiesALiveObjectAndRemapsItsInnerReferences) {
    auto outside = GameObject::Create("Outside");
    auto original = Instantiate(Template(kPanel));
    original->transform()->SetLocalPosition({7, 8, 0});
    auto mover = original->GetComponent<Mover>();
    mover->speed = 9;
    mover->label = "changed at run time";
    // The template gave three waypoints, so this one lands at index 3, next to references that
    // must be remapped.
    mover->waypoints.push_back(outside);
    auto icon = std::make_shared<engine::Sprite>("Icon", std::make_shared<engine::Texture2D>("Icon", 4, 4));
    mover->icon = icon;

    auto clone = Instantiate(original);
    // The suffix is added to the current name, which already has one.
    EXPECT_EQ(clone->name(), "Panel(Clone)(Clone)");
    EXPECT_EQ(clone->transform()->position(), engine::Vector3(7, 8, 0)) << "stands where the original stands";
    EXPECT_EQ(clone->transform()->lossyScale(), engine::Vector3(2, 2, 1));
    EXPECT_EQ(clone->transform()->Find("Content")->localPosition(), engine::Vector3(1, 2, 3));
    EXPECT_EQ(std::dynamic_pointer_cast<Frame>(clone->transform())->width, 300);
    auto c = clone->GetComponent<Mover>();
    // An assertion, since with the same component in both trees the value checks below would
    // compare the original with itself.
    ASSERT_NE(c, mover);
    EXPECT_FLOAT_EQ(c->speed, 9);
    EXPECT_EQ(c->label, "changed at run time");
    auto content = clone->transform()->Find("Content");
    EXPECT_EQ(c->target, content->GetChild(1)->gameObject()) << "inner references point into the clone";
    EXPECT_EQ(c->buddy, content->GetChild(0)->gameObject()->GetComponent<Mover>());
    ASSERT_EQ(c->waypoints.size(), 4u);
    EXPECT_EQ(c->waypoints[0], clone);
    EXPECT_EQ(c->waypoints[3], outside) << "outer references stay";
    EXPECT_EQ(c->elements[0].components[0], content->GetChild(1)->gameObject()->GetComponents<Marker>()[1]);
    EXPECT_EQ(c->icon, icon) << "assets are shared, not copied";
    EXPECT_FALSE(content->GetChild(0)->gameObject()->GetComponent<Mover>()->enabled());
    EXPECT_FALSE(content->GetChild(2)->gameObject()->activeSelf());
}

// The type was never registered, so nothing says how to copy its fields, and cloning must fail
// instead of dropping it silently. The count is taken after go exists, so go belongs to it and
// only a half-made clone would change it.
TEST_F(ObjectTemplateTest, CloningAnUnregisteredComponentIsRefused) {
    class Unlisted : public engine::Component {};
    auto go = GameObject::Create("Go");
    go->AddComponent<Unlisted>();
    const size_t before = RootCount();
    EXPECT_THROW(Instantiate(go), engine::InvalidOperationException);
    EXPECT_EQ(RootCount(), before);
}

TEST_F(ObjectTemplateTest, RegistrationsCanBeReplacedAndRemoved) {
    EXPECT_NE(engine::ComponentRegistry::Find("Transform"), nullptr) << "the engine registers its own";
    int reads = 0;
    // The reader holds a reference to the local reads, so it must not stay registered after the
    // test. Registering Marker as "Tag" below replaces it.
    engine::ComponentRegistry::Register<Marker>("Marker", [&](Marker&, const TemplateValue&) { ++reads; }, nullptr);
    Instantiate(Template(R"({"root":{"components":[{"type":"Marker"}]}})"));
    EXPECT_EQ(reads, 1);
    // Registration is keyed by class as well as by name, so a second name for Marker drops the
    // first, and looking up by an object then finds "Tag".
    engine::ComponentRegistry::Register<Marker>("Tag");
    EXPECT_EQ(engine::ComponentRegistry::Find("Marker"), nullptr) << "a type has one name";
    EXPECT_EQ(engine::ComponentRegistry::FindFor(Marker())->typeName, "Tag");
    EXPECT_TRUE(engine::ComponentRegistry::Unregister("Tag"));
    // Once removed, the name is treated like one that was never registered: the template is
    // refused as bad data.
    EXPECT_THROW(Instantiate(Template(R"({"root":{"components":[{"type":"Tag"}]}})")), engine::InvalidDataException);
}

TEST_F(ObjectTemplateTest, BuiltInTemplatesAndAssetReferencesComeFromThePackage) {
    vela::test::TempDir dir;
    // The load paths leave out the "Resources/" folder and the extension, so "Images/Logo" finds
    // Logo.png and turns it into a sprite with the size from its PNG header.
    vela::test::MakeAppPackage(dir, vela::test::PackageForm::Zip, {
        {"Resources/Prefabs/UIPanelLaunch.prefab",
         vela::test::Text(R"({"root":{"name":"UIPanelLaunch","components":[{"type":"Mover","fields":{"icon":{"$asset":"Images/Logo"}}}]}})")},
        {"Resources/Images/Logo.png", vela::test::MakePng(32, 16)},
    });
    auto tpl = engine::Resources::Load<ObjectTemplate>("Prefabs/UIPanelLaunch");
    ASSERT_NE(tpl, nullptr);
    auto panel = Instantiate(tpl);
    auto icon = panel->GetComponent<Mover>()->icon;
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->size(), engine::Vector2(32, 16));
    // The same pointer, not just an equal sprite: the field and a direct load share one asset.
    EXPECT_EQ(icon, engine::Resources::Load<engine::Sprite>("Images/Logo"));

    // This loader finds nothing. The same tpl was built without trouble a moment ago, so its
    // failure now shows that assets are looked up at each Instantiate and not kept in the
    // template.
    engine::SetTemplateAssetLoader([](const std::string&, bool (*)(const engine::Asset&)) -> std::shared_ptr<engine::Asset> { return nullptr; });
    try {
        Instantiate(tpl);
        ADD_FAILURE();
    } catch (const engine::InvalidDataException& e) {
        // A template from the package is named by its full path there, with folder and extension,
        // not by the shorter path passed to Load.
        EXPECT_NE(std::string(e.what()).find("template \"Resources/Prefabs/UIPanelLaunch.prefab\""), std::string::npos) << e.what();
    }
    // The loader is shared by the whole process, so the one that finds nothing must not stay in
    // place for later tests.
    engine::SetTemplateAssetLoader(nullptr);
}

} // namespace
