#pragma once
// Tool records: one layout shared by the mill tools, the lathe tools and the laser settings, the
// meaning of some fields depending on the kind. Each operation's parameters own one record of
// their kind and store it in the drawing file in the record's drawing form.
//
// Mill record (little-endian): Int32 number, speed, spindle; Double feed, plunge rate; byte
// coolant; the name (library form: a 51-byte counted string; drawing form: an Int32 byte count
// and the bytes); Int32 type; Double diameter, corner radius, angle, flat diameter; Single pass Z,
// length; drawing form only: 80 reserved bytes. A library record is 124 bytes.
//
// Lathe record: Int32 number, speed, spindle; Double feed; Int32 flags; byte coolant; the name
// (Int32 count and bytes; the library form's 51 bytes accepted too); Int32 shape; Double nose
// radius; Single W1, W2, A1, A2; 80 reserved bytes (not in the library form).
//
// Laser record (one form): Double feed; Single dwell 1, dwell 2; the name (Int32 count and bytes);
// Double spot diameter; Int32 power, minimum power; Double second feed; Int32 gas; Single gas
// value, gas delay; 52 reserved bytes.
#include <cstdint>
#include <memory>
#include <string>

class TStreamReader;
class TStreamWriter;

// Where a record is stored: in a tool library file or in a drawing file.
enum class TToolForm { Library, Drawing };

// The mill tool types.
enum TMillToolType : int32_t {
    mtFlat = 0,
    mtToro = 1,
    mtSferico = 2,
    mtConico = 3,
    mtPunta = 4,
    mtUndefined = 5
};

class TDatiUtBase {
public:
    virtual ~TDatiUtBase() = default;

    static constexpr size_t NameLength = 50;

    virtual void SaveToStream(TStreamWriter& Stream, TToolForm Form) const = 0;
    // A short stream or a name count past the end raises ECADFileNotValid; a name longer than 50
    // characters keeps its first 50.
    virtual void LoadFromStream(TStreamReader& Stream, TToolForm Form) = 0;
    virtual std::unique_ptr<TDatiUtBase> Clone() const = 0;
    // The fields all kinds share, from a record of any kind.
    void AssignShared(const TDatiUtBase& Source) { *this = Source; }

    // Half the length of the cross marker's arms, and the scene scale it was built for.
    double MarkerArm = 0;
    float MarkerScale = 0;
    int32_t ToolNumber = 0;
    // Mill and lathe: spindle speed; laser: power.
    int32_t Speed = 0;
    // Mill: 1 clockwise, 2 counter-clockwise, other values no spindle code; lathe: the spindle
    // mode; laser: minimum power.
    int32_t Spindle = 0;
    double Feed = 0;
    // Mill: plunge rate; laser: second feed rate.
    double Feed2 = 0;
    uint8_t Coolant = 0;
    std::string Name;
    // Mill: TMillToolType; lathe: insert shape 0 or 1.
    int32_t ToolType = 0;
    // Mill: diameter; lathe: nose radius; laser: spot diameter.
    double Diameter = 0;

protected:
    TDatiUtBase() = default;
    TDatiUtBase(const TDatiUtBase&) = default;
    TDatiUtBase& operator=(const TDatiUtBase&) = default;
    TDatiUtBase(TDatiUtBase&&) = default;
    TDatiUtBase& operator=(TDatiUtBase&&) = default;
};

class TDatiUtFresa : public TDatiUtBase {
public:
    TDatiUtFresa() = default;
    void SaveToStream(TStreamWriter& Stream, TToolForm Form) const override;
    void LoadFromStream(TStreamReader& Stream, TToolForm Form) override;
    std::unique_ptr<TDatiUtBase> Clone() const override { return std::make_unique<TDatiUtFresa>(*this); }

    double CornerRadius = 0;
    double Angle = 0; // degrees
    double FlatDiameter = 0;
    float PassZ = 0;
    float Length = 0;
};

class TDatiUtTornio : public TDatiUtBase {
public:
    TDatiUtTornio() = default;
    void SaveToStream(TStreamWriter& Stream, TToolForm Form) const override;
    void LoadFromStream(TStreamReader& Stream, TToolForm Form) override;
    std::unique_ptr<TDatiUtBase> Clone() const override { return std::make_unique<TDatiUtTornio>(*this); }

    // Bit 0: the feed is per minute (clear: per revolution); bit 1: the insert's side.
    int32_t Flags = 0;
    double W1 = 0;
    double A1 = 0; // degrees
    float W2 = 0;
    float A2 = 0; // degrees
};

class TDatiLaser : public TDatiUtBase {
public:
    TDatiLaser() = default;
    void SaveToStream(TStreamWriter& Stream, TToolForm Form) const override;
    void LoadFromStream(TStreamReader& Stream, TToolForm Form) override;
    std::unique_ptr<TDatiUtBase> Clone() const override { return std::make_unique<TDatiLaser>(*this); }

    float Dwell1 = 0;
    float Dwell2 = 0;
    int32_t Gas = 0; // 1 on, 0 off
    float GasValue = 0;
    float GasDelay = 0;
};

// Every number of the record is finite: a record that holds a NaN or an infinity is what garbage
// reads as, and no tool has one.
bool ToolNumbersFinite(const TDatiUtBase& Rec);
