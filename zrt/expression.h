// The expression evaluator: evaluates while it parses, straight from the
// body's token cursor. Every intermediate value is a pool temporary; names
// evaluate to references to their variables.
#pragma once

#include "zrt/prepared.h"
#include "zrt/system_function.h"
#include "zrt/token_list.h"
#include "zrt/variable.h"

#include <cstddef>
#include <list>
#include <memory>
#include <vector>

class CExecutable;
class CSystemFunction;
struct CToken;
class CTokenStream;

class CExpression
{
  public:
    // Nesting deeper than this (parentheses, prefix chains, calls inside
    // arguments) is reported instead of overflowing the stack.
    static constexpr int kMaxNesting = 150;

    CExpression(CExecutable& body, CTokenStream& stream) : m_body(body), m_stream(stream) {}

    // Evaluates a comma list (list true) or one assignment expression into
    // result. On success the cursor stands on the first token after it.
    bool Evaluate(CVariable& result, bool list);
    // True when the last Evaluate failed because a host function returned
    // false after reporting its own message: the statement then adds none.
    bool HostFailureReported() const { return m_hostFailureReported; }
    // As a new evaluator of a body taken up again is; what it keeps for
    // reuse (the host frame) stays.
    void Restart()
    {
        m_depth = 0;
        m_hostFailureReported = false;
    }

    // Runs the prepared form of the expression at the cursor (one that ends
    // at the punctuation terminator) when it has one that applies. True when
    // it ran: ok is then what Evaluate gives, and result, the cursor and
    // every effect are as Evaluate leaves them. False when nothing happened
    // and Evaluate must run.
    bool TryPrepared(CVariable& result, int terminator, bool& ok);
    // The same for an expression statement, whose value nobody reads: forms
    // that would only fill the value skip it (an append to an array, the
    // assignment of a host call's result to a plain variable). When it ran
    // and ok is true, the cursor stands past the statement's ";".
    bool TryPreparedStatement(bool& ok);
    // The same for a condition: only integer forms, whose value it gives.
    // temps is the number of temporaries the caller holds for the walk that
    // would run instead (they count against the room the walk needs).
    bool TryPreparedInt(int terminator, int32_t& value, size_t temps = 0);
    // For "if" or "while" at the cursor: when "( condition ) {" has an
    // integer form that applies, its truth and the "{", with the cursor on
    // the ")" as the walk of the condition leaves it. False when nothing
    // happened.
    bool TryPreparedBranch(bool& truth, std::list<CToken>::iterator& brace);

    // Runs an integer form made for a token of a preparable list (the
    // condition of a branch form, or an expression statement's form) as
    // TryPreparedInt would; temps as there. False when nothing happened.
    bool RunPreparedInt(class CPrepared& p, size_t temps, int32_t& value)
    {
        return RoomForWalk(temps) && RunInt(p, value);
    }

    // The variable a name token stands for in this body, through the
    // token's lookup cache; null when there is none (nothing reported).
    // Defined in expression.cpp only, where it is used.
    CVariable* Lookup(CToken& t);

  private:
    bool List(CVariable& r);
    bool Assignment(CVariable& r);
    bool Binary(CVariable& r, int minLevel);
    bool Prefix11(CVariable& r);
    bool Prefix12(CVariable& r);
    bool Prefix13(CVariable& r);
    bool Postfix(CVariable& r);
    bool Primary(CVariable& r);
    bool CallSystemFunction(CVariable& r);
    bool TypeofNameof(CVariable& r, bool isTypeof);
    void Prepare(CToken& t, class CPrepared* made);
    class CPrepared* PreparedAt(int terminator, size_t temps = 0);
    void PrepareHere(int terminator);
    // Room the walk would need in the pool of temporaries for the longest
    // prepared expression; with less, the walk runs and reports the
    // overflow.
    static constexpr size_t kPreparedTemps = 2 * 48 + 8;
    bool RoomForWalk(size_t temps) const
    {
        return m_depth == 0 &&
               CTempPool::Instance().Top() + temps + kPreparedTemps <= CTempPool::kSize;
    }
    bool RunInt(CPrepared& p, int32_t& value);
    bool TryPreparedIntSlow(int terminator, int32_t& value, size_t temps);
    bool RunIntCode(CPrepared& p, int32_t& value);
    bool RunIntNamed(CPrepared& p, int32_t& value);
    bool RunIntOperands(CPrepared& p, int32_t& value);
    bool RunIntOperandsSlow(CPrepared& p, int32_t& value);
    // What reading the operands of an integer form gives (see ReadOperand).
    enum Read { kNo = 0, kYes = 1, kAgain = 2 };
    template <bool kQuick> int ReadOperand(const CPrepared::Op& op, int32_t& value);
    template <bool kQuick> int Operands(CPrepared& p, int32_t& value);
    template <bool kAssign> bool NameOpLiteral(CPrepared& p, CVariable* v, int32_t& value);
    CVariable* LookupQuick(CToken& t);
    bool RunSimple(CPrepared& p, CVariable& result, bool& ok);
    bool RunSimpleStatement(CPrepared& p, bool& ok);
    bool RunHost(CPrepared& p, CVariable& result, bool& ok);
    bool CallPreparedHost(CPrepared& p, CToken& fnToken, CVariable* const* names,
                          CVariable& result);
    bool CallHost(CSystemFunction& fn, std::vector<CArgRef>& args, CVariable& result);
    bool RunAppend(CPrepared& p);
    bool RunHostStatement(CPrepared& p, bool& ok);
    bool CallHostStatement(CPrepared& p, CVariable* const* names, CVariable* target, bool& ok);
    bool RunHostStatementNested(CPrepared& p, CVariable* const* names, CVariable* target, bool& ok);
    bool TryPreparedStatementSlow(CPrepared& p, bool& ok);
    CSystemFunction* HostFunction(CToken& t);
    CVariable* LookupMiss(CToken& t);
    CVariable* LookupLong(CToken& t);
    CVariable* LookupSlow(CToken& t);

    CExecutable& m_body;
    CTokenStream& m_stream;
    int m_depth = 0;
    bool m_hostFailureReported = false;
    // What a prepared host-call statement hands the host function: its
    // operands, the argument guards over them and the result, kept void
    // between calls and reused (made at the body's first such call). busy
    // while a call through it is under way (a host function that steps
    // scripts).
    struct HostFrame {
        CVariable args[8];
        std::vector<CArgRef> refs;
        CVariable result;
        bool busy = false;
    };
    std::unique_ptr<HostFrame> m_host;
};
