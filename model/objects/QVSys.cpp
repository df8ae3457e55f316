/*
 * Implements the base drawing object's six-byte stream record, its flag copy and its change
 * notification, plus the class registry that maps stream indices and names to factories. A change
 * handler is kept in a process-wide table keyed by the object's address and guarded by a mutex,
 * while the object holds only a flag. SetOnChange(nullptr) removes the row, and the destructor
 * does this. UpdateBox runs ComputeBox, then BoxComputed, which calls the handler first and then
 * the owning drawing. Registration fills fixed slots and a name index, and name lookups go through
 * that index to the slot.
 */
#include "QVSys.h"

#include "CADExceptions.h"
#include "QVCmp.h"
#include "QVMatrix.h"

#include <array>
#include <mutex>
#include <optional>
#include <typeinfo>
#include <unordered_map>

namespace {

constexpr uint8_t FlagVisible = 0x01;
constexpr uint8_t FlagEnabled = 0x02;
constexpr uint8_t FlagNotSaved = 0x04;

// The change handlers of the objects that have one; rows are nodes, so a handler stays where it
// is while others come and go.
struct TChangeHandlers {
    std::mutex Mutex;
    std::unordered_map<const TGraphicObject*, THandler<void(TGraphicObject&)>> Rows;
};

TChangeHandlers& ChangeHandlers()
{
    // The table is allocated and never freed, so objects destroyed during static destruction can
    // still reach it from their destructors.
    static TChangeHandlers* const table = new TChangeHandlers; // used by objects freed at exit
    return *table;
}

}  // namespace

TGraphicObject::TGraphicObject(int32_t id) : ID(id) {}

TGraphicObject::~TGraphicObject()
{
    if (FHasOnChange)
        SetOnChange(nullptr);
}

void TGraphicObject::SetOnChange(THandler<void(TGraphicObject&)> handler)
{
    TChangeHandlers& table = ChangeHandlers();
    const std::lock_guard lock(table.Mutex);
    if (handler) {
        // insert_or_assign replaces an earlier handler, so the object never has more than one row.
        table.Rows.insert_or_assign(this, std::move(handler));
        FHasOnChange = true;
    } else if (FHasOnChange) {
        table.Rows.erase(this);
        FHasOnChange = false;
    }
}

TGraphicObject::TGraphicObject(TStreamReader& stream, const std::string& /*versionTag*/)
{
    ID = stream.ReadInt32();
    Layer = stream.ReadByte();
    // The record is a 4-byte ID, a layer byte and a flags byte. NotSaved is stored inverted, so a
    // flags byte of 0 reads as invisible, disabled and to be saved, and 0x03 reads as visible,
    // enabled and to be saved.
    const uint8_t flags = stream.ReadByte();
    Visible = (flags & FlagVisible) != 0;
    Enabled = (flags & FlagEnabled) != 0;
    ToBeSaved = (flags & FlagNotSaved) == 0;
}

std::unique_ptr<TGraphicObject> TGraphicObject::CreateSameClass(int32_t id) const
{
    return std::make_unique<TGraphicObject>(id);
}

void TGraphicObject::SaveToStream(TStreamWriter& stream)
{
    stream.WriteInt32(ID);
    stream.WriteByte(Layer);
    uint8_t flags = 0;
    if (Visible)
        flags |= FlagVisible;
    if (Enabled)
        flags |= FlagEnabled;
    if (!ToBeSaved)
        flags |= FlagNotSaved;
    stream.WriteByte(flags);
}

void TGraphicObject::Assign(const TGraphicObject& source)
{
    // Assign copies only the three flags; ID, Layer, Owner and TreeNode keep their own values.
    if (&source == this)
        return;
    Visible = source.Visible;
    Enabled = source.Enabled;
    ToBeSaved = source.ToBeSaved;
}

TMatrix4 TGraphicObject::GetModelTransform() const { return IdentityMatrix; }

int32_t TGraphicObject::HitTest(const TPoint2D& /*pt*/, double& dist, double /*aperture*/)
{
    dist = 1e8;
    return HitMiss;
}

void TGraphicObject::UpdateBox()
{
    ComputeBox();
    BoxComputed();
}

void TGraphicObject::BoxComputed()
{
    if (FHasOnChange) {
        const THandler<void(TGraphicObject&)>* handler = nullptr;
        {
            TChangeHandlers& table = ChangeHandlers();
            const std::lock_guard lock(table.Mutex);
            // The handler's address is taken under the lock and called after it is released. Map
            // nodes keep their addresses while other rows come and go, and a handler that calls
            // SetOnChange does not block on the non-recursive mutex.
            handler = &table.Rows.at(this);
        }
        (*handler)(*this);
    }
    if (Owner)
        Owner->NotifyBoxChanged(*this);
}

std::unique_ptr<TGraphicObject> CopyGraphicObject(const TGraphicObject& source)
{
    std::unique_ptr<TGraphicObject> copy = source.CreateSameClass(source.ID);
    // A subclass that forgot CreateSameClass would silently copy as its parent.
    RASTREL_ASSERT(copy);
    // typeid of a polymorphic reference gives the dynamic class, so this check catches a subclass
    // that inherited its parent's CreateSameClass.
    const TGraphicObject& made = *copy;
    RASTREL_ASSERT(typeid(made) == typeid(source));
    copy->Assign(source);
    return copy;
}

// The registry. Writers look a class up by name once per object saved, so names are indexed;
// the index keeps the lowest slot of each name, as a scan from slot 0 would find.
namespace {

// Lets the name index be searched with a string_view, without a copy per lookup.
struct TNameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct TClassRegistry {
    std::array<std::optional<TGraphicClass>, GraphicClassSlots> Slots;
    std::unordered_map<std::string, int16_t, TNameHash, std::equal_to<>> FirstIndexOfName;
};

TClassRegistry& Registry()
{
    static TClassRegistry registry;
    return registry;
}

// Indices are taken as unsigned 16-bit numbers, so a negative one is out of bound too.
bool OutOfBound(int16_t index) { return static_cast<uint16_t>(index) >= GraphicClassSlots; }

}  // namespace

void QV_00RegisterClass(int16_t index, TGraphicClass graphicClass)
{
    RASTREL_ASSERT(graphicClass.Create && graphicClass.CreateFromStream);
    if (OutOfBound(index))
        throw ECADOutOfBound("QV_00RegisterClass: Out of bound registration index");
    TClassRegistry& reg = Registry();
    std::optional<TGraphicClass>& slot = reg.Slots[static_cast<size_t>(index)];
    // An occupied slot throws, even when the same class is registered there again.
    if (slot)
        throw ECADObjClassNotFound("QV_00RegisterClass: Index " + std::to_string(index) +
                                   " already allocated by " + slot->Name);
    // emplace keeps an existing entry, so only a lower slot replaces it. For example, a name
    // registered at 40, then 12, then 60 maps to 12.
    auto [it, inserted] = reg.FirstIndexOfName.emplace(graphicClass.Name, index);
    if (!inserted && index < it->second)
        it->second = index;
    slot = std::move(graphicClass);
}

const TGraphicClass& QV_00FindClassByIndex(int16_t index)
{
    if (OutOfBound(index))
        throw ECADOutOfBound("QV_00FindClassByIndex: Out of bound registration index");
    const std::optional<TGraphicClass>& slot = Registry().Slots[static_cast<size_t>(index)];
    if (!slot)
        throw ECADObjClassNotFound("QV_00FindClassByIndex: Index not registered");
    return *slot;
}

int16_t QV_00FindClassIndex(std::string_view className)
{
    const TClassRegistry& reg = Registry();
    const auto it = reg.FirstIndexOfName.find(className);
    if (it == reg.FirstIndexOfName.end())
        throw ECADObjClassNotFound("QV_00FindClassIndex: " + std::string(className) +
                                   " graphic class not found");
    return it->second;
}

bool QV_00HasClassIndex(std::string_view className)
{
    const TClassRegistry& reg = Registry();
    return reg.FirstIndexOfName.find(className) != reg.FirstIndexOfName.end();
}

const TGraphicClass& QV_00FindClassByName(std::string_view className)
{
    // Every indexed slot was filled when it was registered, and clearing empties both, so the
    // dereference always finds a value.
    return *Registry().Slots[static_cast<size_t>(QV_00FindClassIndex(className))];
}

void QV_00ClearClassRegistry()
{
    TClassRegistry& reg = Registry();
    // Slots and index are cleared together, so no name is left pointing at an empty slot.
    for (auto& slot : reg.Slots)
        slot.reset();
    reg.FirstIndexOfName.clear();
}
