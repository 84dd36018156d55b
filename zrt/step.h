// The step of a body and the statement it runs, inline, so that the
// scheduler's pass (engine.cpp) and the step of a thread (statements.cpp)
// reach the statement without a call. Internal to the run-time.
//
// Statements are kept in forms in their first token in lists of script
// functions (which never change): what the statement is, so that it runs
// without the dispatch by token type, and for the commonest statements the
// prepared condition or expression and the jump, run straight. A form that
// does not apply at run time hands the statement to the walk, which gives
// every message and effect as before.
#pragma once

#include "zrt/engine.h"
#include "zrt/executable.h"
#include "zrt/prepared.h"
#include "zrt/vocabulary.h"

#include <iterator>
#include <new>

namespace zrt::flow
{

// What a block's "{" pushed: the closing brace reads it.
enum State { kFrame = 0, kIfBlock = 1, kElseBlock = 2, kWhileBody = 3, kForBody = 4 };

enum StatementForm : uint8_t {
    kFormNone = 0, // not classified yet
    kFormMark,     // a mark ("{", ";", ...) that the statement's end steps over
    kFormKeyword,  // a keyword statement
    kFormExpr,     // an expression statement
    kFormClose,    // "}"
    kFormWhile,    // "while ( integer form ) {"
    kFormIf,       // "if ( integer form ) {"
    kFormInt,      // an expression statement with an integer form
    kFormLoopEnd,  // the "}" of a while body, its loop head resolved
    kFormCall,     // "call ..."
    kFormReturn,   // "return ..."
    kFormDeclare,  // a declaration of a type keyword
};

inline bool IsKeyword(const CToken& t, int code)
{
    return t.type == kTokKeyword && t.Code() == code;
}

} // namespace zrt::flow

[[gnu::always_inline]] inline bool CExecutable::RunStatement()
{
    using namespace zrt::flow;
    if (m_stream.AtEnd())
        return false;
    if (m_waiter) [[unlikely]] {
        if (!m_waiter->Signalled())
            return true;
        m_waiter.reset();
    }
    CZrtEngine::CountStatement();
    CTokenStream::NewStatement();
    CToken& t = m_stream.Cur();
    Result r;
    int32_t value;
    switch (t.statementForm) {
    case kFormInt:
        // The walk would hold a temporary for the value.
        if (m_eval.RunPreparedInt(*t.statementExpr, 1, value)) {
            // Past the ";", as the statement's end would step (in a list
            // without macros the next token is the one after it).
            m_stream.SetCursor(std::next(t.statementExpr->end));
            return true;
        }
        // The values it meets are not plain integers: the walk runs this
        // statement from now on.
        t.statementForm = kFormExpr;
        r = ExecuteExpressionStatement();
        break;
    case kFormWhile:
        if (m_eval.RunPreparedInt(*t.statementExpr, 0, value)) {
            if (value != 0) {
                // Into the body, as the statement's end would step past "{".
                m_states.push_back(kWhileBody);
                m_stream.SetCursor(std::next(t.statementJump));
                return true;
            }
            m_stream.SetCursor(t.statementJump);
            r = SkipBlock();
            break;
        }
        t.statementForm = kFormKeyword;
        r = ExecuteKeyword();
        break;
    case kFormIf:
        if (m_eval.RunPreparedInt(*t.statementExpr, 0, value)) {
            if (value != 0) {
                // Into the block, as the statement's end would step past "{".
                m_states.push_back(kIfBlock);
                m_stream.SetCursor(std::next(t.statementJump));
                return true;
            }
            {
                // Past the block, its end known, when no "else" follows
                // (the "}" is never the last token).
                const CToken& open = *t.statementJump;
                const CTokenList* list = m_stream.List();
                if (open.jumpList == list && open.jumpBrace != list->Tokens().end()) {
                    const auto after = std::next(open.jumpBrace);
                    if (!IsKeyword(*after, kKwElse)) {
                        m_stream.SetCursor(after);
                        return true;
                    }
                }
            }
            m_stream.SetCursor(t.statementJump);
            r = IfBranch(false);
            break;
        }
        t.statementForm = kFormKeyword;
        r = ExecuteKeyword();
        break;
    case kFormLoopEnd:
        if (!m_states.empty() && m_states.back() == kWhileBody) {
            m_stream.SetCursor(t.statementJump);
            m_states.pop_back();
            return true;
        }
        r = ClosingBrace();
        break;
    case kFormKeyword:
        r = ExecuteKeyword();
        break;
    case kFormCall:
        r = Call();
        break;
    case kFormReturn:
        r = Return();
        break;
    case kFormDeclare:
        r = Declaration(t.Code());
        break;
    case kFormExpr:
        r = ExecuteExpressionStatement();
        break;
    case kFormClose:
        r = ClosingBrace();
        break;
    case kFormMark:
        // Nothing to run: the statement's end steps over the mark (never
        // the last token, and no macro follows in such a list).
        m_stream.SetCursor(std::next(m_stream.Cursor()));
        return true;
    default:
        r = ExecuteByType(t);
        break;
    }
    if (r == kEnded)
        return false;
    if (r == kPositioned)
        return true;
    // The statement's end: punctuation other than "}" is stepped over.
    if (const CToken& e = m_stream.Cur(); e.type == kTokPunct && e.Code() != kPunRBrace) {
        m_stream.Next();
        return true;
    }
    return Terminator();
}

// The statement of the deepest body, and what its end means for the chain.
[[gnu::always_inline]] inline bool CExecutable::StepBody(CZrtThreadState& ts, CExecutable* body)
{
    const bool clean = ts.errors == 0;
    bool result;
    try {
        result = body->RunStatement();
    } catch (const std::bad_alloc&) {
        result = OutOfMemory();
    }
    // A body that went to sleep has the next pass read the clock.
    if (body->m_wake != 0) [[unlikely]]
        CZrtEngine::Instance().WantClock();
    if (clean && ts.errors != 0) [[unlikely]]
        body->DumpAfterError();
    if (body == this)
        return result;
    // A callee that ends is removed by its caller.
    if (!result)
        EndLeaf(body);
    return true;
}

// One step: the body's threads and its callee's, then one statement of the
// deepest callee. While no body of the chain has threads, the step goes
// straight to the deepest callee, the only one that can sleep (the others
// wait for their call).
[[gnu::always_inline]] inline bool CExecutable::StepHere()
{
    if (m_threadBodies != 0) [[unlikely]]
        return StepChain();
    CZrtThreadState& ts = t_zrtThread;
    CExecutable* body = m_leaf;
    if (body->m_wake != 0) [[unlikely]] {
        if (body->StillAsleep(ts))
            return true;
    }
    return StepBody(ts, body);
}
