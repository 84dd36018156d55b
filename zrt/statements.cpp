// Statements and control flow of a running body. Blocks are not parsed
// ahead: if, else, while and for push a state, and the closing brace reads
// the state to leave the block, jump back to the loop head or skip an else
// block. Jumps are searches over the token list. The step of a body and the
// dispatch of its statement are in step.h.
#include "zrt/executable.h"

#include "zrt/array_value.h"
#include "zrt/engine.h"
#include "zrt/prepared.h"
#include "zrt/step.h"
#include "zrt/vocabulary.h"

using namespace zrt::flow;

namespace
{

bool IsPunct(const CToken& t, int code)
{
    return t.type == kTokPunct && t.Code() == code;
}
bool IsOp(const CToken& t, int code)
{
    return t.type == kTokOperator && t.Code() == code;
}
bool IsLoop(int s)
{
    return s == kWhileBody || s == kForBody;
}

} // namespace

bool CExecutable::ExecuteStatement()
{
    return RunStatement();
}

// The wake check of a sleeping body: true while it sleeps on (the next pass
// then reads the clock), otherwise it is woken.
[[gnu::noinline]] bool CExecutable::StillAsleep(CZrtThreadState& ts)
{
    if (m_wake >= ts.Stamp()) {
        CZrtEngine::Instance().WantClock();
        return true;
    }
    m_wake = 0;
    return false;
}

bool CExecutable::Step()
{
    return StepHere();
}

// A step of a body with threads somewhere in its chain of callees: each
// body of the chain checks its sleep and steps its threads, then hands the
// step to its callee; the last one runs a statement.
[[gnu::noinline]] bool CExecutable::StepChain()
{
    CZrtThreadState& ts = t_zrtThread;
    CExecutable* body = this;
    for (;;) {
        if (body->m_wake != 0) {
            if (body->StillAsleep(ts))
                return true;
        }
        if (!body->m_threads.empty()) {
            for (auto it = body->m_threads.begin(); it != body->m_threads.end();) {
                if (!(*it)->Step())
                    it = body->m_threads.erase(it);
                else
                    ++it;
            }
            if (body->m_threads.empty())
                --m_threadBodies;
        }
        if (!body->m_child)
            break;
        body = body->m_child.get();
    }
    return StepBody(ts, body);
}

// A statement failed with an error: the error dump follows its message.
[[gnu::noinline]] void CExecutable::DumpAfterError()
{
    try {
        DumpError();
    } catch (const std::bad_alloc&) {
        // The message has gone out; the dump needs memory there is not.
    }
}

// The statement ran out of memory: it fails like any other, and its process
// is removed after the step.
[[gnu::noinline]] bool CExecutable::OutOfMemory()
{
    ReportError("not enough memory to run the statement!");
    return false;
}

// The statement at t by the type of its first token; in a list of a script
// function the token then learns its statement's form.
CExecutable::Result CExecutable::ExecuteByType(CToken& t)
{
    Result r;
    StatementForm form;
    // The statement cannot make the body let go of its list, and the list
    // of a script function never changes: t stays where it is. (A cursor on
    // the list's head reads a token of no list.)
    const bool preparable =
        m_stream.List()->IsPreparable() && m_stream.Cursor() != m_stream.List()->Tokens().end();
    if (t.type == kTokEnd) {
        if (m_inCallFrame)
            EmptyCallerRetval();
        return kEnded;
    }
    if (t.type == kTokKeyword && t.Code() != kKwTrue && t.Code() != kKwFalse) {
        r = ExecuteKeyword();
        switch (t.Code()) {
        case kKwCall:
            form = kFormCall;
            break;
        case kKwReturn:
            form = kFormReturn;
            break;
        case kKwInt:
        case kKwFloat:
        case kKwString:
        case kKwRef:
        case kKwVoid:
        case kKwArray:
            form = kFormDeclare;
            break;
        default:
            form = kFormKeyword;
            break;
        }
        if (t.Code() == kKwWhile || t.Code() == kKwIf) {
            // The walk made the branch form, if the statement has one.
            if (t.preparedState == 0)
                form = kFormNone;
            else if (t.preparedState == 1 && t.prepared->isBranch)
                form = t.Code() == kKwWhile ? kFormWhile : kFormIf;
        }
        if (form == kFormWhile || form == kFormIf) {
            t.statementExpr = t.prepared->condition;
            t.statementJump = t.prepared->brace;
        }
    } else if (t.type != kTokPunct || t.Code() == kPunLParen) {
        r = ExecuteExpressionStatement();
        form = kFormExpr;
        if (t.preparedState == 0) {
            form = kFormNone;
        } else if (t.preparedState == 1 && t.prepared->isInt &&
                   t.prepared->terminator == kPunSemicolon) {
            form = kFormInt;
            t.statementExpr = t.prepared;
        }
    } else if (t.Code() == kPunRBrace) {
        r = ClosingBrace();
        form = kFormClose;
    } else {
        r = kDone;
        form = kFormMark;
    }
    if (preparable)
        t.statementForm = form;
    return r;
}

bool CExecutable::Terminator()
{
    CToken& t = m_stream.Cur();
    if (t.type != kTokEnd && t.type != kTokPunct)
        return ReportError("invalid token at end of iteration: %s", t.text.c_str());
    if (!IsPunct(t, kPunRBrace))
        m_stream.Next();
    return true;
}

CExecutable::Result CExecutable::ExecuteKeyword()
{
    LeaveUsualShape();
    const CToken& t = m_stream.Cur();
    switch (t.Code()) {
    case kKwIf:
        return If();
    case kKwWhile:
        return While();
    case kKwFor:
        return For();
    case kKwBreak:
        return BreakContinue(true);
    case kKwContinue:
        return BreakContinue(false);
    case kKwInt:
    case kKwFloat:
    case kKwString:
    case kKwRef:
    case kKwVoid:
    case kKwArray:
        return Declaration(t.Code());
    case kKwShared:
        return Shared();
    case kKwCall:
        return Call();
    case kKwThread:
        return Thread();
    case kKwProcess:
        return Process();
    case kKwReturn:
        return Return();
    case kKwExit:
        return ExitStatement();
    case kKwSleep:
        return Sleep();
    case kKwEvent:
        return Event();
    case kKwWait:
        return Wait();
    default:
        ReportError("unknown keyword: %s :)", t.text.c_str());
        return kEnded;
    }
}

CExecutable::Result CExecutable::ExecuteExpressionStatement()
{
    LeaveUsualShape();
    bool ok;
    if (m_eval.TryPreparedStatement(ok)) {
        // A prepared form that ran steps past the ";" itself.
        if (ok)
            return kPositioned;
        if (!m_eval.HostFailureReported() && !IsPunct(m_stream.Cur(), kPunSemicolon))
            ReportError("awaiting \";\" after expression!");
        return kEnded;
    }
    CArgRef value;
    if (!value.Valid())
        return kEnded;
    if (!m_eval.TryPrepared(*value, kPunSemicolon, ok))
        ok = m_eval.Evaluate(*value, true);
    // A host function that failed with its own message has said what went
    // wrong; only a silent failure gets the statement's message.
    if (!ok && m_eval.HostFailureReported())
        return kEnded;
    if (!IsPunct(m_stream.Cur(), kPunSemicolon)) {
        ReportError("awaiting \";\" after expression!");
        return kEnded;
    }
    return ok ? kDone : kEnded;
}

CExecutable::Result CExecutable::Declaration(int code)
{
    // A plain local that nothing refers to keeps the frame's usual shape
    // (see m_shapeKept); it is left until the declaration has completed.
    bool kept = m_shapeKept && !m_sharedPrefix &&
                (code == kKwInt || code == kKwFloat || code == kKwString || code == kKwVoid);
    m_shapeKept = false;
    // A list without macros is read straight: no token of a declaration
    // that is read on from is its end token.
    const bool straight = m_stream.List()->IsPreparable();
    const auto next = [&]() -> CToken& {
        if (!straight)
            return m_stream.Next();
        const auto it = std::next(m_stream.Cursor());
        m_stream.SetCursor(it);
        return *it;
    };
    for (;;) {
        CToken& name = next();
        if (name.type != kTokIdent) {
            ReportError("awaiting a name after %s!", CodeToText(code));
            return kEnded;
        }
        // The key of a name token's text, kept with its lookup cache.
        if (name.cacheKey == 0)
            name.cacheKey = CVariableMap::NameKey(name.text);
        if (m_locals.FindKeyed(name.cacheKey, name.text)) {
            ReportError("variable \"%s\" already exists!", name.text.c_str());
            return kEnded;
        }
        CVariable* v = m_locals.CreateDeclared(name.text, name.cacheKey);
        switch (code) {
        case kKwInt:
            // A variable taken up again often holds an int already.
            if (v->Own()->Code() == kTypeInt)
                static_cast<CIntValue*>(v->Own())->m_value = 0;
            else
                v->SetInt(0);
            break;
        case kKwFloat:
            v->SetFloat(0.0);
            break;
        case kKwString:
            v->SetString(std::string());
            break;
        case kKwRef:
            v->SetRef(nullptr);
            break;
        case kKwArray:
            v->SetArray();
            break;
        default:
            v->Clear();
            break;
        }
        v->SetShared(m_sharedPrefix);
        if (m_sharedPrefix) {
            ++m_sharedLocals;
            ++g_sharedDeclarations;
        }
        m_declared.push_back(v);
        CToken* t = &next();
        if (code != kKwVoid && IsOp(*t, kOpAssign)) {
            CToken& first = next();
            // An int takes an integer value as it is, straight into the new
            // variable when the walk would have room for it and its
            // temporary (other types would report a conversion with the
            // name the value came from). The integer form is the one kept
            // at the value's first token, as TryPreparedInt finds it.
            int32_t value;
            if (code == kKwInt &&
                (straight && first.preparedState == 1
                     ? first.prepared->terminator == kPunSemicolon && first.prepared->isInt &&
                           m_eval.RunPreparedInt(*first.prepared, 1, value)
                     : m_eval.TryPreparedInt(kPunSemicolon, value, 1))) {
                // As SetInt writes a variable that holds an int itself.
                if (v->Own()->Code() == kTypeInt)
                    static_cast<CIntValue*>(v->Own())->m_value = value;
                else
                    v->SetInt(value);
            } else {
                kept = false;
                CArgRef init;
                if (!init.Valid())
                    return kEnded;
                if (!m_eval.Evaluate(*init, false))
                    return kEnded;
                CArgRef result;
                if (!v->Own()->BinaryOp(kOpAssign, *init, *result))
                    return kEnded;
            }
            t = &m_stream.Cur();
        }
        if (!IsOp(*t, kOpComma)) {
            m_shapeKept = kept;
            if (straight && IsPunct(*t, kPunSemicolon)) {
                // Past the ";", as the statement's end would step.
                m_stream.SetCursor(std::next(m_stream.Cursor()));
                return kPositioned;
            }
            return kDone;
        }
    }
}

CExecutable::Result CExecutable::Shared()
{
    m_sharedPrefix = true;
    // "shared shared ... int x" is one shared declaration; walking over the
    // repeats instead of recursing keeps a long run of them off the stack.
    CToken* t = &m_stream.Next();
    while (t->type == kTokKeyword && t->Code() == kKwShared) {
        const auto before = m_stream.Cursor();
        t = &m_stream.Next();
        if (m_stream.Cursor() == before)
            break;
    }
    if (t->type != kTokKeyword) {
        m_sharedPrefix = false;
        ReportError("awaiting type keyword after \"shared\"!");
        return kEnded;
    }
    const Result r = ExecuteKeyword();
    m_sharedPrefix = false;
    return r;
}

// Reads the "(" that must follow the keyword at the cursor and moves past
// it; a missing one is reported with the keyword's name.
bool CExecutable::OpenParen(const char* keyword)
{
    if (!IsPunct(m_stream.Next(), kPunLParen)) {
        ReportError("\"(\" is awaiting after \"%s\"", keyword);
        return false;
    }
    m_stream.Next();
    return true;
}

// Reads "( condition )" after the keyword at the cursor and leaves the
// cursor past the ")". False when the condition fails or a parenthesis is
// missing (reported with the keyword's name); truth is then unset.
bool CExecutable::ParenCondition(const char* keyword, bool& truth)
{
    if (!OpenParen(keyword))
        return false;
    int32_t value;
    if (m_eval.TryPreparedInt(kPunRParen, value)) {
        truth = value != 0;
        m_stream.Next();
        return true;
    }
    {
        CArgRef cond;
        if (!cond.Valid() || !m_eval.Evaluate(*cond, true))
            return false;
        if (!IsPunct(m_stream.Cur(), kPunRParen)) {
            ReportError("\")\" is awaiting after value in \"%s\"", keyword);
            return false;
        }
        truth = cond->GetValue().AsInt() != 0;
    }
    m_stream.Next();
    return true;
}

CExecutable::Result CExecutable::If()
{
    bool truth;
    CTokenList::Iterator brace;
    if (m_eval.TryPreparedBranch(truth, brace))
        m_stream.SetCursor(brace);
    else if (!ParenCondition("if", truth))
        return kEnded;
    return IfBranch(truth);
}

// The rest of "if" with the cursor past the condition's ")": into the block,
// or past it and into an "else" block, if there is one.
CExecutable::Result CExecutable::IfBranch(bool truth)
{
    if (truth) {
        if (!SearchDown(kPunLBrace))
            return kEnded;
        m_states.push_back(kIfBlock);
        return kDone;
    }
    if (!SearchBlockEndDown(true))
        return kEnded;
    m_stream.Next();
    if (IsKeyword(m_stream.Cur(), kKwElse)) {
        m_stream.Next();
        m_states.push_back(kElseBlock);
        return kDone;
    }
    return kPositioned;
}

CExecutable::Result CExecutable::While()
{
    bool truth;
    CTokenList::Iterator brace;
    if (m_eval.TryPreparedBranch(truth, brace)) {
        m_stream.SetCursor(brace);
        if (truth) {
            // Into the body, as the statement's end would step past the "{".
            m_states.push_back(kWhileBody);
            m_stream.Next();
            return kPositioned;
        }
    } else if (!ParenCondition("while", truth)) {
        return kEnded;
    }
    if (truth) {
        if (!SearchDown(kPunLBrace))
            return kEnded;
        m_states.push_back(kWhileBody);
        return kDone;
    }
    return SkipBlock();
}

// Past the end of the block whose "{" (or what precedes it) is under the
// cursor.
CExecutable::Result CExecutable::SkipBlock()
{
    if (!SearchBlockEndDown(true))
        return kEnded;
    m_stream.Next();
    return kPositioned;
}

CExecutable::Result CExecutable::For()
{
    if (!OpenParen("for"))
        return kEnded;
    {
        CArgRef init;
        if (!init.Valid() || !m_eval.Evaluate(*init, true))
            return kEnded;
    }
    if (!IsPunct(m_stream.Cur(), kPunSemicolon)) {
        ReportError("\")\" is awaiting after init value in \"for\"");
        return kEnded;
    }
    m_stream.Next();
    if (IsPunct(m_stream.Cur(), kPunSemicolon)) {
        m_stream.Next();
        if (!SearchDown(kPunLBrace))
            return kEnded;
        m_states.push_back(kForBody);
        return kDone;
    }
    bool truth;
    {
        CArgRef cond;
        if (!cond.Valid() || !m_eval.Evaluate(*cond, true))
            return kEnded;
        truth = cond->GetValue().AsInt() != 0;
    }
    if (!SearchDown(kPunLBrace))
        return kEnded;
    if (!truth) {
        if (!SearchBlockEndDown(true))
            return kEnded;
        m_stream.Next();
        return kPositioned;
    }
    m_states.push_back(kForBody);
    return kDone;
}

CExecutable::Result CExecutable::ClosingBrace()
{
    const int top = m_states.empty() ? kFrame : m_states.back();
    switch (top) {
    case kIfBlock:
        m_stream.Next();
        m_states.pop_back();
        if (IsKeyword(m_stream.Cur(), kKwElse)) {
            m_stream.Next();
            if (!SearchBlockEndDown(true))
                return kEnded;
            m_stream.Next();
        }
        return kPositioned;
    case kElseBlock:
        m_stream.Next();
        m_states.pop_back();
        return kPositioned;
    case kWhileBody: {
        // Both jumps resolved: straight back to the loop's head. In a list
        // of a script function the "}" keeps the head for its statement form.
        CToken& close = m_stream.Cur();
        const CTokenList* list = m_stream.List();
        if (list->IsFrozen() && close.jumpList == list && close.jumpBrace != list->Tokens().end()) {
            const CToken& open = *close.jumpBrace;
            if (open.jumpList == list && open.jumpUpCode == kKwWhile) {
                if (list->IsPreparable() && close.statementForm == kFormClose) {
                    close.statementForm = kFormLoopEnd;
                    close.statementJump = open.jumpUp;
                }
                m_stream.SetCursor(open.jumpUp);
                m_states.pop_back();
                return kPositioned;
            }
        }
    }
        if (!SearchBlockEndUp(true) || !SearchUp(kKwWhile, kTokKeyword))
            return kEnded;
        if (m_states.empty() || m_states.back() != kWhileBody) {
            ReportError("invalid state stack!!!");
            return kEnded;
        }
        m_states.pop_back();
        return kPositioned;
    case kForBody: {
        if (!SearchBlockEndUp(true) || !SearchUp(kPunSemicolon, kTokPunct))
            return kEnded;
        m_stream.Next();
        if (!IsPunct(m_stream.Cur(), kPunRParen)) {
            CArgRef step;
            if (!step.Valid() || !m_eval.Evaluate(*step, true))
                return kEnded;
        }
        if (!SearchUp(kPunSemicolon, kTokPunct))
            return kEnded;
        m_stream.Prev();
        if (!SearchUp(kPunSemicolon, kTokPunct))
            return kEnded;
        m_stream.Next();
        if (IsPunct(m_stream.Cur(), kPunSemicolon)) {
            m_stream.Next();
            if (!SearchDown(kPunLBrace))
                return kEnded;
            return kDone;
        }
        bool truth;
        {
            CArgRef cond;
            if (!cond.Valid() || !m_eval.Evaluate(*cond, true))
                return kEnded;
            truth = cond->GetValue().AsInt() != 0;
        }
        if (!SearchDown(kPunLBrace))
            return kEnded;
        if (!truth) {
            if (!SearchBlockEndDown(true))
                return kEnded;
            m_stream.Next();
            m_states.pop_back();
            return kPositioned;
        }
        return kDone;
    }
    default:
        ReportError("misplaced token \"}\" or corrupted state stack!");
        return kEnded;
    }
}

CExecutable::Result CExecutable::BreakContinue(bool isBreak)
{
    int loops = 0;
    for (int s : m_states)
        if (IsLoop(s))
            ++loops;
    m_stream.Next();
    int n = 1;
    if (IsPunct(m_stream.Cur(), kPunLParen)) {
        m_stream.Next();
        CArgRef count;
        if (!count.Valid() || !m_eval.Evaluate(*count, true))
            return kEnded;
        m_stream.Next();
        n = count->GetValue().AsInt();
        if (n <= 0)
            return kDone;
    }
    if (loops < n) {
        ReportError(isBreak ? "invalid \"break\" placement!" : "invalid \"continue\" placement!");
        return kEnded;
    }
    for (int k = 0; k < n; ++k) {
        while (!m_states.empty() && !IsLoop(m_states.back())) {
            if (!SearchBlockEndDown(false))
                return kEnded;
            m_stream.Next();
            m_states.pop_back();
        }
        if (!SearchBlockEndDown(false))
            return kEnded;
        if (!isBreak && k == n - 1)
            return ClosingBrace();
        m_states.pop_back();
        m_stream.Next();
    }
    return kPositioned;
}

// ---- cursor searches ----

// Tokens are compared by code: one code per text within a token type. In a
// list without macros the result of a search from a brace, or of an upward
// search from a brace, is cached in the starting token; the cursor ends
// where walking would have left it.
bool CExecutable::SearchDown(int code)
{
    for (;;) {
        CToken& t = m_stream.Cur();
        if (t.type == kTokPunct && t.Code() == code)
            return true;
        if (t.type == kTokEnd || t.type == 0)
            return ReportError("can't find string \"%s\" while going down!", CodeToText(code));
        const auto before = m_stream.Cursor();
        m_stream.Next();
        if (m_stream.Cursor() == before)
            return ReportError("can't find string \"%s\" while going down!", CodeToText(code));
    }
}

bool CExecutable::SearchUp(int code, int type)
{
    CTokenList* list = m_stream.List();
    const bool cacheable = list->IsFrozen() && IsPunct(m_stream.Cur(), kPunLBrace);
    CToken& start = m_stream.Cur();
    if (cacheable && start.jumpList == list && start.jumpUpCode == code) {
        m_stream.SetCursor(start.jumpUp);
        return true;
    }
    const auto from = m_stream.Cursor();
    for (;;) {
        CToken& t = m_stream.Cur();
        if (t.type == type && t.Code() == code) {
            if (cacheable) {
                if (from->jumpList != list) {
                    from->jumpList = list;
                    from->jumpBrace = list->Tokens().end();
                }
                from->jumpUpCode = code;
                from->jumpUp = m_stream.Cursor();
            }
            return true;
        }
        const auto before = m_stream.Cursor();
        if (m_stream.OnFirst() || t.type == 0)
            return ReportError("can't find string \"%s\" while going up!", CodeToText(code));
        m_stream.Prev();
        if (m_stream.Cursor() == before)
            return ReportError("can't find string \"%s\" while going up!", CodeToText(code));
    }
}

// The brace that matches the brace under the cursor, from the cache.
bool CExecutable::CachedBrace()
{
    CToken& t = m_stream.Cur();
    CTokenList* list = m_stream.List();
    if (!list->IsFrozen() || t.jumpList != list || t.jumpBrace == list->Tokens().end())
        return false;
    m_stream.SetCursor(t.jumpBrace);
    return true;
}

void CExecutable::StoreBrace(CTokenList::Iterator from)
{
    CTokenList* list = m_stream.List();
    if (!list->IsFrozen())
        return;
    if (from->jumpList != list) {
        from->jumpList = list;
        from->jumpUpCode = 0;
    }
    from->jumpBrace = m_stream.Cursor();
}

bool CExecutable::SearchBlockEndDown(bool startsOnBrace)
{
    const bool onBrace = startsOnBrace && IsPunct(m_stream.Cur(), kPunLBrace);
    if (onBrace && CachedBrace())
        return true;
    const auto from = m_stream.Cursor();
    int depth = startsOnBrace ? 0 : 1;
    for (;;) {
        CToken& t = m_stream.Cur();
        if (IsPunct(t, kPunLBrace))
            ++depth;
        else if (IsPunct(t, kPunRBrace))
            --depth;
        if (depth == 0) {
            if (onBrace)
                StoreBrace(from);
            return true;
        }
        if (t.type == kTokEnd || t.type == 0)
            return ReportError("can't find block end while going down!");
        const auto before = m_stream.Cursor();
        m_stream.Next();
        if (m_stream.Cursor() == before)
            return ReportError("can't find block end while going down!");
    }
}

bool CExecutable::SearchBlockEndUp(bool startsOnBrace)
{
    const bool onBrace = startsOnBrace && IsPunct(m_stream.Cur(), kPunRBrace);
    if (onBrace && CachedBrace())
        return true;
    const auto from = m_stream.Cursor();
    int depth = startsOnBrace ? 0 : 1;
    for (;;) {
        CToken& t = m_stream.Cur();
        if (IsPunct(t, kPunRBrace))
            ++depth;
        else if (IsPunct(t, kPunLBrace))
            --depth;
        if (depth == 0) {
            if (onBrace)
                StoreBrace(from);
            return true;
        }
        const auto before = m_stream.Cursor();
        if (m_stream.OnFirst() || t.type == 0)
            return ReportError("can't find block end while going up!");
        m_stream.Prev();
        if (m_stream.Cursor() == before)
            return ReportError("can't find block end while going up!");
    }
}
