// The high-score functions: GetRecordName, GetRecordScore, IsHighScore,
// AddRecord, SetRecord and ClearRecords, over the record table.
#include "api/families.h"
#include "frontend/records.h"

namespace fn
{

struct GetRecordName : GameFunction<3> {
    static constexpr const char* kName = "GetRecordName";
    // The preset runs before the argument count is checked, so a call with fewer than three
    // arguments yields an empty text instead of whatever the result held.
    static void Preset(CVariable& r) { ResultString(r, ""); }
    static bool Run(ScriptArgs& a, CVariable& r)
    {
        ResultString(r, CRecordTable::Instance().GetName(a.Int(0), a.Int(1), a.Int(2)));
        return true;
    }
};

struct GetRecordScore : GameFunction<3> {
    static constexpr const char* kName = "GetRecordScore";
    // A call with too few arguments therefore gives -1, which a script can tell from a score of 0.
    static void Preset(CVariable& r) { ResultInt(r, -1); }
    static bool Run(ScriptArgs& a, CVariable& r)
    {
        ResultInt(r, CRecordTable::Instance().GetScore(a.Int(0), a.Int(1), a.Int(2)));
        return true;
    }
};

struct IsHighScore : GameFunction<3> {
    static constexpr const char* kName = "IsHighScore";
    static void Preset(CVariable& r) { ResultInt(r, 0); }
    static bool Run(ScriptArgs& a, CVariable& r)
    {
        // Replaces the preset 0 with 1 or 0, so a short call and a negative answer look the same
        // to the script.
        ResultBool(r, CRecordTable::Instance().IsHighScore(a.Int(0), a.Int(1), a.Int(2)));
        return true;
    }
};

struct AddRecord : GameFunction<4> {
    static constexpr const char* kName = "AddRecord";
    static bool Run(ScriptArgs& a, CVariable&)
    {
        // There is no preset and the body leaves the result alone, so it stays as the run-time
        // passed it.
        CRecordTable::Instance().AddRecord(a.Int(0), a.Int(1), a.Int(2), a.String(3));
        return true;
    }
};

struct SetRecord : GameFunction<5> {
    static constexpr const char* kName = "SetRecord";
    static bool Run(ScriptArgs& a, CVariable&)
    {
        CRecordTable::Instance().SetRecord(a.Int(0), a.Int(1), a.Int(2), a.Int(3), a.String(4));
        return true;
    }
};

// No arguments: every column; one: every column of that episode; two or
// more: the column of that episode and difficulty.
struct ClearRecords : GameFunction<0> {
    static constexpr const char* kName = "ClearRecords";
    static bool Run(ScriptArgs& a, CVariable&)
    {
        // Here -1 stands for "every": no arguments give Clear(-1, -1), (2) gives Clear(2, -1) and
        // (2, 1) gives Clear(2, 1). Passing -1 explicitly has the same effect as leaving the
        // argument out.
        CRecordTable::Instance().Clear(a.IntOr(0, -1), a.Count() >= 2 ? a.Int(1) : -1);
        return true;
    }
};

} // namespace fn

GameFunctionFamily RecordFunctions()
{
    using namespace fn;
    // Must have static storage, since the caller receives a view of the table and not a copy.
    static constexpr GameFunctionDef kDefs[] = {
        Def<GetRecordName>(), Def<GetRecordScore>(), Def<IsHighScore>(),
        Def<AddRecord>(),     Def<SetRecord>(),      Def<ClearRecords>(),
    };
    return kDefs;
}
