#include "api/record_functions.h"

#include "frontend/records.h"
#include "zrt/system_function.h"

#include <string>
#include <vector>

namespace
{

// Arguments are read through references; numbers as ints, names as text.
int IntArg(std::vector<CArgRef>& args, size_t i)
{
    return args[i]->GetValue().AsInt();
}

std::string TextArg(std::vector<CArgRef>& args, size_t i)
{
    return args[i]->GetValue().AsString();
}

class GetRecordName : public CSystemFunction
{
  public:
    GetRecordName() : CSystemFunction("GetRecordName") {}
    bool Call(std::vector<CArgRef>& args, CVariable& result) override
    {
        result.SetString(std::string());
        if (args.size() < 3)
            return true;
        result.SetString(
            CRecordTable::Instance().GetName(IntArg(args, 0), IntArg(args, 1), IntArg(args, 2)));
        return true;
    }
};

class GetRecordScore : public CSystemFunction
{
  public:
    GetRecordScore() : CSystemFunction("GetRecordScore") {}
    bool Call(std::vector<CArgRef>& args, CVariable& result) override
    {
        result.SetInt(-1);
        if (args.size() < 3)
            return true;
        result.SetInt(
            CRecordTable::Instance().GetScore(IntArg(args, 0), IntArg(args, 1), IntArg(args, 2)));
        return true;
    }
};

class IsHighScore : public CSystemFunction
{
  public:
    IsHighScore() : CSystemFunction("IsHighScore") {}
    bool Call(std::vector<CArgRef>& args, CVariable& result) override
    {
        result.SetInt(0);
        if (args.size() < 3)
            return true;
        const bool high =
            CRecordTable::Instance().IsHighScore(IntArg(args, 0), IntArg(args, 1), IntArg(args, 2));
        result.SetInt(high ? 1 : 0);
        return true;
    }
};

class AddRecord : public CSystemFunction
{
  public:
    AddRecord() : CSystemFunction("AddRecord") {}
    bool Call(std::vector<CArgRef>& args, CVariable&) override
    {
        if (args.size() < 4)
            return true;
        CRecordTable::Instance().AddRecord(IntArg(args, 0), IntArg(args, 1), IntArg(args, 2),
                                           TextArg(args, 3));
        return true;
    }
};

class SetRecord : public CSystemFunction
{
  public:
    SetRecord() : CSystemFunction("SetRecord") {}
    bool Call(std::vector<CArgRef>& args, CVariable&) override
    {
        if (args.size() < 5)
            return true;
        CRecordTable::Instance().SetRecord(IntArg(args, 0), IntArg(args, 1), IntArg(args, 2),
                                           IntArg(args, 3), TextArg(args, 4));
        return true;
    }
};

class ClearRecords : public CSystemFunction
{
  public:
    ClearRecords() : CSystemFunction("ClearRecords") {}
    bool Call(std::vector<CArgRef>& args, CVariable&) override
    {
        const int episode = args.empty() ? -1 : IntArg(args, 0);
        const int difficulty = args.size() < 2 ? -1 : IntArg(args, 1);
        CRecordTable::Instance().Clear(episode, difficulty);
        return true;
    }
};

} // namespace

bool RegisterRecordFunctions(CFunctionSet& set, bool replace)
{
    set.Register(new GetRecordName(), replace);
    set.Register(new GetRecordScore(), replace);
    set.Register(new IsHighScore(), replace);
    set.Register(new AddRecord(), replace);
    set.Register(new SetRecord(), replace);
    set.Register(new ClearRecords(), replace);
    return true;
}
