// SaveData <-> message graph. Encoding lays lists out as the platform does for lists built from
// arrays of their exact size (capacity = size, `_version` 0, one shared empty array per element
// type), so that a graph of distinct strings gives the very bytes of the platform's serializer.
#include "game/save/SaveDataCodec.h"

#include "helpers/save/NrbfReader.h"
#include "helpers/save/NrbfWriter.h"

#include <fmt/format.h>

#include <limits>
#include <utility>

namespace Game::SaveCodec
{
using namespace Helpers::Nrbf;

namespace
{
std::string ListOf(std::string_view elementType, std::string_view library)
{
    return fmt::format("System.Collections.Generic.List`1[[{0}, {1}]]", elementType, library);
}

// Every name the file uses, built once; the graphs view them.
struct Names
{
    std::string saveData = std::string(CLASS_PREFIX) + "SaveData";
    std::string settings = std::string(CLASS_PREFIX) + "Settings";
    std::string construction = std::string(CLASS_PREFIX) + "ConstructionSaveData";
    std::string miner = std::string(CLASS_PREFIX) + "LootMinerSaveData";
    std::string building = std::string(CLASS_PREFIX) + "BuildingSaveData";
    std::string buff = std::string(CLASS_PREFIX) + "BuffData";
    std::string pet = std::string(CLASS_PREFIX) + "PetSaveData";
    std::string petState = std::string(CLASS_PREFIX) + "PetSaveState";
    std::string constructionArray = construction + "[]";
    std::string minerArray = miner + "[]";
    std::string buildingArray = building + "[]";
    std::string buffArray = buff + "[]";
    std::string petArray = pet + "[]";
    std::string listInt = ListOf("System.Int32", SYSTEM_LIBRARY_NAME);
    std::string listString = ListOf("System.String", SYSTEM_LIBRARY_NAME);
    std::string listConstruction = ListOf(construction, RECORD_LIBRARY);
    std::string listMiner = ListOf(miner, RECORD_LIBRARY);
    std::string listBuilding = ListOf(building, RECORD_LIBRARY);
    std::string listBuff = ListOf(buff, RECORD_LIBRARY);
    std::string listPet = ListOf(pet, RECORD_LIBRARY);
};

const Names& N()
{
    static const Names names;
    return names;
}

constexpr int32_t RECORDS = 0; // library index of the record library in encoded graphs

TypeInfo Prim(PrimitiveType p)
{
    TypeInfo t;
    t.binaryType = BinaryType::Primitive;
    t.primitive = p;
    return t;
}
TypeInfo Str()
{
    TypeInfo t;
    t.binaryType = BinaryType::String;
    return t;
}
TypeInfo Record(std::string_view name)
{
    TypeInfo t;
    t.binaryType = BinaryType::Class;
    t.className = name;
    t.library = RECORDS;
    return t;
}
TypeInfo SysClass(std::string_view name)
{
    TypeInfo t;
    t.binaryType = BinaryType::SystemClass;
    t.className = name;
    return t;
}

// ---- encoding ----------------------------------------------------------------------

enum ClassId : uint32_t
{
    C_SAVE_DATA,
    C_SETTINGS,
    C_CONSTRUCTION,
    C_MINER,
    C_BUILDING,
    C_BUFF,
    C_PET,
    C_PET_STATE,
    C_LIST_INT,
    C_LIST_STRING,
    C_LIST_CONSTRUCTION,
    C_LIST_MINER,
    C_LIST_BUILDING,
    C_LIST_BUFF,
    C_LIST_PET,
    C_COUNT
};

ClassInfo MakeClass(std::string_view name, int32_t library,
                    std::initializer_list<std::pair<std::string_view, TypeInfo>> members)
{
    ClassInfo c;
    c.name = name;
    c.library = library;
    for (const auto& [memberName, type] : members)
    {
        c.memberNames.push_back(memberName);
        c.memberTypes.push_back(type);
    }
    return c;
}

ClassInfo ListClass(std::string_view listName, TypeInfo items)
{
    return MakeClass(
        listName, Helpers::Nrbf::SYSTEM_LIBRARY,
        {{"_items", items}, {"_size", Prim(PrimitiveType::Int32)}, {"_version", Prim(PrimitiveType::Int32)}});
}

const std::vector<ClassInfo>& Classes()
{
    static const std::vector<ClassInfo> classes = []
    {
        const Names& n = N();
        const TypeInfo i32 = Prim(PrimitiveType::Int32);
        const TypeInfo b = Prim(PrimitiveType::Boolean);
        TypeInfo intArray;
        intArray.binaryType = BinaryType::PrimitiveArray;
        intArray.primitive = PrimitiveType::Int32;
        TypeInfo stringArray;
        stringArray.binaryType = BinaryType::StringArray;
        std::vector<ClassInfo> c(C_COUNT);
        c[C_SAVE_DATA] = MakeClass(n.saveData, RECORDS,
                                   {{"m_levelIndex", i32},
                                    {"m_numCompletedLevels", i32},
                                    {"m_levelCount", i32},
                                    {"m_gameplayStartCount", i32},
                                    {"m_settings", Record(n.settings)},
                                    {"m_hasSeenPrivacyPolicy", b},
                                    {"m_hasConsentAnalytics", b},
                                    {"m_hasConsentAdvertising", b},
                                    {"m_lootTypeCounts", SysClass(n.listInt)},
                                    {"m_lootTypeStack", SysClass(n.listInt)},
                                    {"m_constructions", SysClass(n.listConstruction)},
                                    {"m_lootMiners", SysClass(n.listMiner)},
                                    {"m_buildings", SysClass(n.listBuilding)},
                                    {"m_timeLastSave", Prim(PrimitiveType::Int64)},
                                    {"m_totalPlayTime", Prim(PrimitiveType::Single)},
                                    {"m_hasSeenReviewPrompt", b},
                                    {"m_buffs", SysClass(n.listBuff)},
                                    {"m_unlockSkinIndices", SysClass(n.listInt)},
                                    {"m_equippedSkins", SysClass(n.listInt)},
                                    {"m_rvWatchCounts", SysClass(n.listInt)},
                                    {"m_playerLevel", i32},
                                    {"m_statLevels", SysClass(n.listInt)},
                                    {"m_pets", SysClass(n.listPet)},
                                    {"m_playerExp", i32},
                                    {"m_lootTypesVisible", SysClass(n.listInt)},
                                    {"m_skinPopupsSeen", SysClass(n.listString)}});
        c[C_SETTINGS] = MakeClass(n.settings, RECORDS,
                                  {{"sfxOn", b}, {"musicOn", b}, {"vibration", b}, {"graphicsQuality", i32}});
        c[C_CONSTRUCTION] =
            MakeClass(n.construction, RECORDS,
                      {{"id", Str()}, {"progressCounts", SysClass(n.listInt)}, {"upgradeLevel", i32}});
        c[C_MINER] = MakeClass(n.miner, RECORDS, {{"id", Str()}, {"upgradeLevel", i32}, {"farmCount", i32}});
        c[C_BUILDING] = MakeClass(n.building, RECORDS, {{"id", Str()}, {"upgradeLevel", i32}});
        c[C_BUFF] =
            MakeClass(n.buff, RECORDS,
                      {{"value", Prim(PrimitiveType::Single)}, {"timeLeft", Prim(PrimitiveType::Single)}});
        c[C_PET] = MakeClass(n.pet, RECORDS, {{"id", Str()}, {"state", Record(n.petState)}});
        c[C_PET_STATE] = MakeClass(n.petState, RECORDS, {{"value__", i32}});
        c[C_LIST_INT] = ListClass(n.listInt, intArray);
        c[C_LIST_STRING] = ListClass(n.listString, stringArray);
        c[C_LIST_CONSTRUCTION] = ListClass(n.listConstruction, Record(n.constructionArray));
        c[C_LIST_MINER] = ListClass(n.listMiner, Record(n.minerArray));
        c[C_LIST_BUILDING] = ListClass(n.listBuilding, Record(n.buildingArray));
        c[C_LIST_BUFF] = ListClass(n.listBuff, Record(n.buffArray));
        c[C_LIST_PET] = ListClass(n.listPet, Record(n.petArray));
        return c;
    }();
    return classes;
}

class Builder
{
public:
    explicit Builder(Graph& graph) : m_g(graph) {}

    void Build(const SaveData& d)
    {
        m_g.Clear();
        m_g.libraries.push_back(RECORD_LIBRARY);
        m_g.classes = Classes();
        const size_t records =
            d.m_constructions.size() + d.m_lootMiners.size() + d.m_buildings.size() + d.m_pets.size();
        m_g.objects.reserve(64 + 4 * records);
        m_g.values.reserve(256 + 12 * records);

        const uint32_t root = NewClass(C_SAVE_DATA);
        m_g.root = root;
        uint32_t k = m_g.objects[root].firstValue;
        auto set = [&](Value v) { m_g.values[k++] = v; };
        set(Value::Int32(d.m_levelIndex));
        set(Value::Int32(d.m_numCompletedLevels));
        set(Value::Int32(d.m_levelCount));
        set(Value::Int32(d.m_gameplayStartCount));
        set(SettingsValue(d.m_settings));
        set(Value::Bool(d.m_hasSeenPrivacyPolicy));
        set(Value::Bool(d.m_hasConsentAnalytics));
        set(Value::Bool(d.m_hasConsentAdvertising));
        set(IntList(d.m_lootTypeCounts));
        set(IntList(d.m_lootTypeStack));
        set(RecordList(d.m_constructions, C_LIST_CONSTRUCTION,
                       [this](const ConstructionSaveData& c) { return Construction(c); }));
        set(RecordList(d.m_lootMiners, C_LIST_MINER,
                       [this](const LootMinerSaveData& m) { return Miner(m); }));
        set(RecordList(d.m_buildings, C_LIST_BUILDING,
                       [this](const BuildingSaveData& b) { return Building(b); }));
        set(Value::Int64(d.m_timeLastSave));
        set(Value::Float(d.m_totalPlayTime));
        set(Value::Bool(d.m_hasSeenReviewPrompt));
        set(RecordList(d.m_buffs, C_LIST_BUFF, [this](const std::optional<BuffData>& b) { return Buff(b); }));
        set(IntList(d.m_unlockSkinIndices));
        set(IntList(d.m_equippedSkins));
        set(IntList(d.m_rvWatchCounts));
        set(Value::Int32(d.m_playerLevel));
        set(IntList(d.m_statLevels));
        set(RecordList(d.m_pets, C_LIST_PET, [this](const PetSaveData& p) { return Pet(p); }));
        set(Value::Int32(d.m_playerExp));
        set(IntList(d.m_lootTypesVisible));
        set(StringList(d.m_skinPopupsSeen));
    }

private:
    Graph& m_g;
    uint32_t m_emptyArrays[C_COUNT] = {}; // per list class: the shared empty array + 1 (0 = none yet)

    uint32_t NewObject(ObjectKind kind, uint32_t valueCount)
    {
        Object o;
        o.kind = kind;
        o.firstValue = static_cast<uint32_t>(m_g.values.size());
        o.valueCount = valueCount;
        m_g.values.resize(m_g.values.size() + valueCount);
        m_g.objects.push_back(o);
        return static_cast<uint32_t>(m_g.objects.size() - 1);
    }

    uint32_t NewClass(uint32_t classIndex)
    {
        const uint32_t index =
            NewObject(ObjectKind::Class, static_cast<uint32_t>(m_g.classes[classIndex].memberNames.size()));
        m_g.objects[index].classIndex = classIndex;
        return index;
    }

    Value String(std::string_view s)
    {
        const uint32_t index = NewObject(ObjectKind::String, 0);
        m_g.objects[index].text = s;
        return Value::Ref(index);
    }

    Value SettingsValue(const Settings& s)
    {
        const uint32_t o = NewClass(C_SETTINGS);
        Value* v = m_g.values.data() + m_g.objects[o].firstValue;
        v[0] = Value::Bool(s.sfxOn);
        v[1] = Value::Bool(s.musicOn);
        v[2] = Value::Bool(s.vibration);
        v[3] = Value::Int32(s.graphicsQuality);
        return Value::Ref(o);
    }

    // A list object whose `_items` is `items` (an array object) and whose size is `size`.
    Value List(uint32_t listClass, uint32_t items, size_t size)
    {
        const uint32_t o = NewClass(listClass);
        Value* v = m_g.values.data() + m_g.objects[o].firstValue;
        v[0] = Value::Ref(items);
        v[1] = Value::Int32(static_cast<int32_t>(size));
        v[2] = Value::Int32(0);
        return Value::Ref(o);
    }

    uint32_t NewArray(uint32_t listClass, size_t length)
    {
        const TypeInfo& items = m_g.classes[listClass].memberTypes[0];
        ObjectKind kind = ObjectKind::ObjectArray;
        TypeInfo element;
        if (items.binaryType == BinaryType::PrimitiveArray)
        {
            kind = ObjectKind::PrimitiveArray;
            element.binaryType = BinaryType::Primitive;
            element.primitive = items.primitive;
        }
        else if (items.binaryType == BinaryType::StringArray)
        {
            kind = ObjectKind::StringArray;
            element.binaryType = BinaryType::String;
        }
        else
        {
            element.binaryType = BinaryType::Class;
            element.className = items.className.substr(0, items.className.size() - 2); // drop "[]"
            element.library = RECORDS;
        }
        const uint32_t o = NewObject(kind, static_cast<uint32_t>(length));
        m_g.objects[o].elementType = element;
        return o;
    }

    uint32_t EmptyArray(uint32_t listClass)
    {
        if (m_emptyArrays[listClass] == 0) m_emptyArrays[listClass] = NewArray(listClass, 0) + 1;
        return m_emptyArrays[listClass] - 1;
    }

    Value IntList(const SaveList<int32_t>& list)
    {
        return RecordList(list, C_LIST_INT, [](int32_t i) { return Value::Int32(i); });
    }

    Value StringList(const SaveList<std::string>& list)
    {
        return RecordList(list, C_LIST_STRING, [this](const std::string& s) { return String(s); });
    }

    template <typename T, typename F>
    Value RecordList(const SaveList<T>& list, uint32_t listClass, F&& element)
    {
        if (list.IsNull()) return Value::Null();
        if (list.empty()) return List(listClass, EmptyArray(listClass), 0);
        const uint32_t items = NewArray(listClass, list.size());
        const uint32_t first = m_g.objects[items].firstValue;
        for (size_t k = 0; k < list.size(); ++k)
        {
            const Value v = element(list[k]);
            m_g.values[first + k] = v;
        }
        return List(listClass, items, list.size());
    }

    Value Construction(const ConstructionSaveData& c)
    {
        const uint32_t o = NewClass(C_CONSTRUCTION);
        const uint32_t first = m_g.objects[o].firstValue;
        const Value id = String(c.id);
        const Value counts = IntList(c.progressCounts);
        m_g.values[first] = id;
        m_g.values[first + 1] = counts;
        m_g.values[first + 2] = Value::Int32(c.upgradeLevel);
        return Value::Ref(o);
    }

    Value Miner(const LootMinerSaveData& m)
    {
        const uint32_t o = NewClass(C_MINER);
        const uint32_t first = m_g.objects[o].firstValue;
        const Value id = String(m.id);
        m_g.values[first] = id;
        m_g.values[first + 1] = Value::Int32(m.upgradeLevel);
        m_g.values[first + 2] = Value::Int32(m.farmCount);
        return Value::Ref(o);
    }

    Value Building(const BuildingSaveData& b)
    {
        const uint32_t o = NewClass(C_BUILDING);
        const uint32_t first = m_g.objects[o].firstValue;
        const Value id = String(b.id);
        m_g.values[first] = id;
        m_g.values[first + 1] = Value::Int32(b.upgradeLevel);
        return Value::Ref(o);
    }

    Value Buff(const std::optional<BuffData>& b)
    {
        if (!b) return Value::Null();
        const uint32_t o = NewClass(C_BUFF);
        Value* v = m_g.values.data() + m_g.objects[o].firstValue;
        v[0] = Value::Float(b->value);
        v[1] = Value::Float(b->timeLeft);
        return Value::Ref(o);
    }

    Value Pet(const PetSaveData& p)
    {
        const uint32_t o = NewClass(C_PET);
        const Value id = String(p.id);
        const uint32_t state = NewClass(C_PET_STATE);
        m_g.objects[state].inlineValue = true;
        m_g.values[m_g.objects[state].firstValue] = Value::Int32(static_cast<int32_t>(p.state));
        const uint32_t first = m_g.objects[o].firstValue;
        m_g.values[first] = id;
        m_g.values[first + 1] = Value::Ref(state);
        return Value::Ref(o);
    }
};

// ---- decoding ----------------------------------------------------------------------

struct Bad
{
    std::string message;
};

class Reader
{
public:
    explicit Reader(const Graph& g) : m_g(g)
    {
        size_t stringBytes = 0;
        for (const Object& o : g.objects)
            stringBytes += o.text.size();
        // Shared objects are decoded once per use; these bounds keep a file that shares
        // one big list or string many times from blowing up in memory.
        m_elementBudget = g.values.size() + (size_t(1) << 16);
        m_stringBudget = 2 * stringBytes + (size_t(1) << 20);
    }

    void Root(SaveData& d)
    {
        const Object& root = m_g.At(m_g.root);
        Expect(root, N().saveData, "the root");
        Int32(root, "m_levelIndex", d.m_levelIndex);
        Int32(root, "m_numCompletedLevels", d.m_numCompletedLevels);
        Int32(root, "m_levelCount", d.m_levelCount);
        Int32(root, "m_gameplayStartCount", d.m_gameplayStartCount);
        if (const Value* v = m_g.FindMember(root, "m_settings")) SettingsFrom(*v, d.m_settings);
        Bool(root, "m_hasSeenPrivacyPolicy", d.m_hasSeenPrivacyPolicy);
        Bool(root, "m_hasConsentAnalytics", d.m_hasConsentAnalytics);
        Bool(root, "m_hasConsentAdvertising", d.m_hasConsentAdvertising);
        IntList(root, "m_lootTypeCounts", d.m_lootTypeCounts);
        IntList(root, "m_lootTypeStack", d.m_lootTypeStack);
        RecordList(root, "m_constructions", N().construction, d.m_constructions,
                   [this](const Object& o, ConstructionSaveData& c)
                   {
                       StringMember(o, "id", c.id);
                       IntList(o, "progressCounts", c.progressCounts);
                       Int32(o, "upgradeLevel", c.upgradeLevel);
                   });
        RecordList(root, "m_lootMiners", N().miner, d.m_lootMiners,
                   [this](const Object& o, LootMinerSaveData& m)
                   {
                       StringMember(o, "id", m.id);
                       Int32(o, "upgradeLevel", m.upgradeLevel);
                       Int32(o, "farmCount", m.farmCount);
                   });
        RecordList(root, "m_buildings", N().building, d.m_buildings,
                   [this](const Object& o, BuildingSaveData& b)
                   {
                       StringMember(o, "id", b.id);
                       Int32(o, "upgradeLevel", b.upgradeLevel);
                   });
        Int64(root, "m_timeLastSave", d.m_timeLastSave);
        Float(root, "m_totalPlayTime", d.m_totalPlayTime);
        Bool(root, "m_hasSeenReviewPrompt", d.m_hasSeenReviewPrompt);
        RecordList(root, "m_buffs", N().buff, d.m_buffs,
                   [this](const Object& o, std::optional<BuffData>& b)
                   {
                       b.emplace();
                       Float(o, "value", b->value);
                       Float(o, "timeLeft", b->timeLeft);
                   });
        IntList(root, "m_unlockSkinIndices", d.m_unlockSkinIndices);
        IntList(root, "m_equippedSkins", d.m_equippedSkins);
        IntList(root, "m_rvWatchCounts", d.m_rvWatchCounts);
        Int32(root, "m_playerLevel", d.m_playerLevel);
        IntList(root, "m_statLevels", d.m_statLevels);
        RecordList(root, "m_pets", N().pet, d.m_pets,
                   [this](const Object& o, PetSaveData& p)
                   {
                       StringMember(o, "id", p.id);
                       if (const Value* v = m_g.FindMember(o, "state"))
                           p.state = static_cast<PetSaveState>(EnumValue(*v, "state"));
                   });
        Int32(root, "m_playerExp", d.m_playerExp);
        IntList(root, "m_lootTypesVisible", d.m_lootTypesVisible);
        StringList(root, "m_skinPopupsSeen", d.m_skinPopupsSeen);
    }

private:
    const Graph& m_g;
    size_t m_elementBudget;
    size_t m_stringBudget;

    [[noreturn]] static void Fail(std::string message) { throw Bad{std::move(message)}; }

    // The element type name of a list class, parsed once per class.
    std::string_view ListElement(uint32_t classIndex)
    {
        if (m_listElements.empty()) m_listElements.resize(m_g.classes.size());
        auto& cached = m_listElements[classIndex];
        if (!cached) cached = ListElementTypeName(m_g.classes[classIndex].name);
        return *cached;
    }
    std::vector<std::optional<std::string_view>> m_listElements;

    void Spend(size_t& budget, size_t amount, const char* what)
    {
        if (amount > budget) Fail(fmt::format("shared {0} add up to more than the file can hold", what));
        budget -= amount;
    }

    void Expect(const Object& o, std::string_view className, std::string_view what,
                std::string_view whatSuffix = {})
    {
        if (o.kind != ObjectKind::Class || m_g.ClassOf(o).name != className)
        {
            const std::string subject =
                whatSuffix.empty() ? std::string(what) : fmt::format("{0}'{1}'", what, whatSuffix);
            Fail(fmt::format("{0} is a {1}, expected class '{2}'", subject, DescribeObject(m_g, o),
                             className));
        }
    }

    const Object* ObjectOrNull(const Value& v, std::string_view what)
    {
        if (v.kind == ValueKind::Null) return nullptr;
        if (v.kind != ValueKind::Object)
            Fail(fmt::format("'{0}' holds a primitive where an object belongs", what));
        return &m_g.At(v.index);
    }

    static bool IsInteger(const Value& v) { return v.kind == ValueKind::Int; }

    void Int32(const Object& o, std::string_view name, int32_t& out)
    {
        if (const Value* v = m_g.FindMember(o, name)) out = Int32Value(*v, name);
    }

    int32_t Int32Value(const Value& v, std::string_view what)
    {
        if (!IsInteger(v) || v.primitive == PrimitiveType::Char || v.primitive == PrimitiveType::DateTime ||
            v.primitive == PrimitiveType::TimeSpan)
            Fail(fmt::format("'{0}' is not an integer", what));
        if (v.i < std::numeric_limits<int32_t>::min() || v.i > std::numeric_limits<int32_t>::max())
            Fail(fmt::format("'{0}' = {1} does not fit in 32 bits", what, v.i));
        return static_cast<int32_t>(v.i);
    }

    void Int64(const Object& o, std::string_view name, int64_t& out)
    {
        const Value* v = m_g.FindMember(o, name);
        if (v == nullptr) return;
        if (v->kind == ValueKind::UInt64 && v->u <= uint64_t(std::numeric_limits<int64_t>::max()))
            out = static_cast<int64_t>(v->u);
        else if (IsInteger(*v) && v->primitive != PrimitiveType::Char)
            out = v->i;
        else
            Fail(fmt::format("'{0}' is not a 64-bit integer", name));
    }

    void Bool(const Object& o, std::string_view name, bool& out)
    {
        const Value* v = m_g.FindMember(o, name);
        if (v == nullptr) return;
        if (v->kind != ValueKind::Boolean) Fail(fmt::format("'{0}' is not a Boolean", name));
        out = v->i != 0;
    }

    void Float(const Object& o, std::string_view name, float& out)
    {
        const Value* v = m_g.FindMember(o, name);
        if (v == nullptr) return;
        if (v->kind == ValueKind::Single)
            out = v->f;
        else if (v->kind == ValueKind::Double)
            out = static_cast<float>(v->d);
        else
            Fail(fmt::format("'{0}' is not a Single", name));
    }

    std::string_view StringValue(const Value& v, std::string_view what)
    {
        const Object* s = ObjectOrNull(v, what);
        if (s == nullptr) return {};
        if (s->kind != ObjectKind::String)
            Fail(fmt::format("'{0}' refers to a {1}, expected a string", what, DescribeObject(m_g, *s)));
        Spend(m_stringBudget, s->text.size(), "strings");
        return s->text;
    }

    // A null string reads as empty: ids and names are compared, never null-checked.
    void StringMember(const Object& o, std::string_view name, std::string& out)
    {
        if (const Value* v = m_g.FindMember(o, name)) out.assign(StringValue(*v, name));
    }

    int32_t EnumValue(const Value& v, std::string_view what)
    {
        if (IsInteger(v)) return Int32Value(v, what); // an enum declared as its underlying primitive
        const Object* e = ObjectOrNull(v, what);
        if (e == nullptr) Fail(fmt::format("'{0}' is null", what));
        Expect(*e, N().petState, what);
        const Value* value = m_g.FindMember(*e, "value__");
        if (value == nullptr) Fail(fmt::format("'{0}' has no value__", what));
        return Int32Value(*value, what);
    }

    void SettingsFrom(const Value& v, Settings& s)
    {
        const Object* o = ObjectOrNull(v, "m_settings");
        if (o == nullptr) return; // a null record keeps the defaults
        Expect(*o, N().settings, "m_settings");
        Bool(*o, "sfxOn", s.sfxOn);
        Bool(*o, "musicOn", s.musicOn);
        Bool(*o, "vibration", s.vibration);
        Int32(*o, "graphicsQuality", s.graphicsQuality);
    }

    // The list object of member `name`, checked to be a List`1 of `elementType`; returns
    // its items array (nullptr when the list is null or has a null array) and its size.
    const Object* ListItems(const Object& owner, std::string_view name, std::string_view elementType,
                            bool& present, size_t& size)
    {
        present = false;
        size = 0;
        const Value* v = m_g.FindMember(owner, name);
        if (v == nullptr) return nullptr;
        const Object* list = ObjectOrNull(*v, name);
        if (list == nullptr) return nullptr;
        if (list->kind != ObjectKind::Class || ListElement(list->classIndex) != elementType)
            Fail(fmt::format("'{0}' is a {1}, expected a list of {2}", name, DescribeObject(m_g, *list),
                             elementType));
        present = true;
        int32_t declaredSize = 0;
        Int32(*list, "_size", declaredSize);
        const Value* itemsValue = m_g.FindMember(*list, "_items");
        const Object* items = itemsValue != nullptr ? ObjectOrNull(*itemsValue, name) : nullptr;
        const size_t capacity = items != nullptr ? items->valueCount : 0;
        if (items != nullptr &&
            (items->kind == ObjectKind::Class || items->kind == ObjectKind::String || items->rank != 1))
            Fail(fmt::format("'{0}' has a {1} as its items", name, DescribeObject(m_g, *items)));
        if (declaredSize < 0 || static_cast<size_t>(declaredSize) > capacity)
            Fail(fmt::format("'{0}' has size {1} but room for {2}", name, declaredSize, capacity));
        size = static_cast<size_t>(declaredSize);
        Spend(m_elementBudget, size, "lists");
        return items;
    }

    void IntList(const Object& owner, std::string_view name, SaveList<int32_t>& out)
    {
        bool present = false;
        size_t size = 0;
        const Object* items = ListItems(owner, name, "System.Int32", present, size);
        out.SetNull();
        if (!present) return;
        out.MakePresent();
        if (size == 0) return;
        if (items->kind != ObjectKind::PrimitiveArray && items->kind != ObjectKind::ObjectArray)
            Fail(fmt::format("'{0}' has a {1} as its items", name, DescribeObject(m_g, *items)));
        out.reserve(size);
        const Value* v = m_g.ValuesOf(*items);
        for (size_t k = 0; k < size; ++k)
        {
            if (v[k].kind == ValueKind::Int && v[k].primitive == PrimitiveType::Int32)
                out.push_back(static_cast<int32_t>(v[k].i));
            else
                out.push_back(Int32Value(v[k], name));
        }
    }

    void StringList(const Object& owner, std::string_view name, SaveList<std::string>& out)
    {
        bool present = false;
        size_t size = 0;
        const Object* items = ListItems(owner, name, "System.String", present, size);
        out.SetNull();
        if (!present) return;
        out.MakePresent();
        if (size == 0) return;
        if (items->kind != ObjectKind::StringArray && items->kind != ObjectKind::ObjectArray)
            Fail(fmt::format("'{0}' has a {1} as its items", name, DescribeObject(m_g, *items)));
        const Value* v = m_g.ValuesOf(*items);
        for (size_t k = 0; k < size; ++k)
        {
            if (v[k].kind == ValueKind::Null)
                ++droppedNulls;
            else
                out.emplace_back(StringValue(v[k], name));
        }
    }

    // Record lists: a null entry of the buff list is an empty slot; in the other lists
    // it stands for nothing and is dropped (counted for the load's warning).
    template <typename T, typename F>
    void RecordList(const Object& owner, std::string_view name, std::string_view className, SaveList<T>& out,
                    F&& read)
    {
        bool present = false;
        size_t size = 0;
        const Object* items = ListItems(owner, name, className, present, size);
        out.SetNull();
        if (!present) return;
        out.MakePresent();
        if (size == 0) return;
        if (items->kind != ObjectKind::ObjectArray)
            Fail(fmt::format("'{0}' has a {1} as its items", name, DescribeObject(m_g, *items)));
        out.reserve(size);
        const uint32_t first = items->firstValue;
        for (size_t k = 0; k < size; ++k)
        {
            const Object* record = ObjectOrNull(m_g.values[first + k], name);
            if (record == nullptr)
            {
                if constexpr (IS_OPTIONAL<T>)
                    out.emplace_back();
                else
                    ++droppedNulls;
                continue;
            }
            Expect(*record, className, "an entry of ", name);
            read(*record, out.emplace_back());
        }
    }

    template <typename T> static constexpr bool IS_OPTIONAL = requires(T t) { t.reset(); };

public:
    int droppedNulls = 0;
};
} // namespace

void ToGraph(const SaveData& data, Graph& graph)
{
    Builder(graph).Build(data);
}

void Encode(const SaveData& data, std::vector<uint8_t>& out)
{
    Graph graph;
    ToGraph(data, graph);
    out.clear();
    Write(graph, out);
}

bool FromGraph(const Graph& graph, SaveData& out, std::string& error, DecodeNotes* notes)
{
    out = SaveData{};
    try
    {
        Reader reader(graph);
        reader.Root(out);
        if (notes != nullptr) notes->droppedNullEntries = reader.droppedNulls;
        return true;
    }
    catch (const Bad& bad)
    {
        error = bad.message;
    }
    out = SaveData{};
    return false;
}

bool Decode(std::span<const uint8_t> bytes, SaveData& out, std::string& error, DecodeNotes* notes)
{
    Graph graph;
    if (!Read(bytes, graph, error))
    {
        out = SaveData{};
        return false;
    }
    return FromGraph(graph, out, error, notes);
}
} // namespace Game::SaveCodec
