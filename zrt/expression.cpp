#include "zrt/expression.h"

#include "zrt/engine.h"
#include "zrt/executable.h"
#include "zrt/ref_value.h"
#include "zrt/system_function.h"
#include "zrt/token_stream.h"
#include "zrt/vocabulary.h"

#include <memory>
#include <vector>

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

// The precedence level (3 loosest .. 10 tightest) of a binary operator
// token, 0 for any other token.
int BinaryLevel(const CToken& t)
{
    if (t.type != kTokOperator)
        return 0;
    switch (t.Code()) {
    case kOpOrOr:
        return 3;
    case kOpAndAnd:
        return 4;
    case kOpAmp:
    case kOpXor:
    case kOpOr:
        return 5;
    case kOpEq:
    case kOpNe:
        return 6;
    case kOpLess:
    case kOpGreater:
    case kOpLe:
    case kOpGe:
        return 7;
    case kOpShl:
    case kOpShr:
        return 8;
    case kOpPlus:
    case kOpMinus:
        return 9;
    case kOpStar:
    case kOpSlash:
    case kOpPercent:
        return 10;
    default:
        return 0;
    }
}

bool IsAssignment(int code)
{
    switch (code) {
    case kOpAssign:
    case kOpAddAssign:
    case kOpSubAssign:
    case kOpMulAssign:
    case kOpDivAssign:
    case kOpModAssign:
    case kOpAndAssign:
    case kOpXorAssign:
    case kOpOrAssign:
    case kOpRetype:
        return true;
    default:
        return false;
    }
}

// A literal or computed value goes into the result's own storage, never
// through a reference the result might still hold.
void Fresh(CVariable& r)
{
    if (r.Own()->IsRef())
        r.Clear();
}

// Argument vectors of host calls are reused, so that a call allocates no
// vector in steady state.
struct ArgVectorPool {
    std::vector<std::unique_ptr<std::vector<CArgRef>>> free;
};
thread_local ArgVectorPool t_argPool;

class ArgVector
{
  public:
    ArgVector()
    {
        if (t_argPool.free.empty()) {
            m_v = std::make_unique<std::vector<CArgRef>>();
            m_v->reserve(8);
        } else {
            m_v = std::move(t_argPool.free.back());
            t_argPool.free.pop_back();
        }
    }
    ~ArgVector()
    {
        // Release the temporaries newest first.
        while (!m_v->empty())
            m_v->pop_back();
        t_argPool.free.push_back(std::move(m_v));
    }
    std::vector<CArgRef>& operator*() { return *m_v; }
    std::vector<CArgRef>* operator->() { return m_v.get(); }

  private:
    std::unique_ptr<std::vector<CArgRef>> m_v;
};

} // namespace

// Counts one level of nesting; past the limit the expression fails.
class CExpressionDepth
{
  public:
    explicit CExpressionDepth(int& depth) : m_depth(depth) { ++m_depth; }
    ~CExpressionDepth() { --m_depth; }
    bool Ok() const
    {
        if (m_depth <= CExpression::kMaxNesting)
            return true;
        return ReportError("expression nesting too deep!");
    }

  private:
    int& m_depth;
};

bool CExpression::Evaluate(CVariable& result, bool list)
{
    return list ? List(result) : Assignment(result);
}

bool CExpression::List(CVariable& r)
{
    if (!Assignment(r))
        return false;
    while (IsOp(m_stream.Cur(), kOpComma)) {
        if (IsPunct(m_stream.Next(), kPunSemicolon))
            return ReportError("awaiting r-value after \",\"!");
        // The next item starts from the previous item's value, not from a
        // reference to its variable (which later writes would go through).
        if (r.Own()->Code() == kTypeRef && !static_cast<CRefValue*>(r.Own())->IsExplicit()) {
            CArgRef copy;
            if (!copy.Valid())
                return false;
            copy->CopyValue(*r.GetValue().Holder());
            r.Clear();
            r.CopyValue(*copy);
        }
        if (!Assignment(r))
            return false;
    }
    return true;
}

bool CExpression::Assignment(CVariable& r)
{
    CExpressionDepth depth(m_depth);
    if (!depth.Ok())
        return false;
    if (!Binary(r, 3))
        return false;
    for (;;) {
        CToken& t = m_stream.Cur();
        if (t.type != kTokOperator || !IsAssignment(t.Code()))
            return true;
        const int op = t.Code();
        CToken& next = m_stream.Next();
        if (op == kOpRetype && next.type == kTokKeyword && IsTypeKeyword(next.text)) {
            r.Retype(TypeCodeFromName(next.text));
            m_stream.Next();
            continue;
        }
        CArgRef result;
        CArgRef right;
        if (!result.Valid() || !right.Valid())
            return false;
        if (!Binary(*right, 3))
            return false;
        if (!r.BinaryOp(op, *right, *result))
            return false;
        r = *result;
    }
}

// Levels 3 to 10 by precedence climbing: the same left-to-right grouping
// and evaluation order as one function per level, without descending
// through every level for each operand.
bool CExpression::Binary(CVariable& r, int minLevel)
{
    if (!Prefix11(r))
        return false;
    for (;;) {
        CToken& t = m_stream.Cur();
        const int level = BinaryLevel(t);
        if (level < minLevel || level == 0)
            return true;
        const int op = t.Code();
        CArgRef result;
        CArgRef right;
        if (!result.Valid() || !right.Valid())
            return false;
        m_stream.Next();
        if (!Binary(*right, level + 1))
            return false;
        // No short-circuit: both sides of && and || are always evaluated.
        if (!r.Own()->BinaryOp(op, *right, *result))
            return false;
        r = *result;
    }
}

bool CExpression::Prefix11(CVariable& r)
{
    CToken& t = m_stream.Cur();
    if (t.type == kTokOperator &&
        (t.Code() == kOpNot || t.Code() == kOpTilde || t.Code() == kOpMinus)) {
        CExpressionDepth depth(m_depth);
        if (!depth.Ok())
            return false;
        const int op = t.Code();
        CArgRef result;
        if (!result.Valid())
            return false;
        m_stream.Next();
        if (!Prefix11(r))
            return false;
        if (!r.Own()->UnaryOp(op, *result))
            return false;
        r = *result;
        return true;
    }
    return Prefix12(r);
}

bool CExpression::Prefix12(CVariable& r)
{
    CToken& t = m_stream.Cur();
    if (t.type == kTokOperator && (t.Code() == kOpInc || t.Code() == kOpDec)) {
        CExpressionDepth depth(m_depth);
        if (!depth.Ok())
            return false;
        const int op = t.Code();
        CArgRef result;
        if (!result.Valid())
            return false;
        m_stream.Next();
        if (!Prefix13(r))
            return false;
        if (!r.Own()->UnaryOp(op, *result))
            return false;
        r = *result;
        return true;
    }
    return Prefix13(r);
}

bool CExpression::Prefix13(CVariable& r)
{
    CToken& t = m_stream.Cur();
    if (t.type == kTokOperator && (t.Code() == kOpQuestion || t.Code() == kOpAt ||
                                   t.Code() == kOpStar || t.Code() == kOpAmp)) {
        CExpressionDepth depth(m_depth);
        if (!depth.Ok())
            return false;
        const int op = t.Code();
        CArgRef result;
        if (!result.Valid())
            return false;
        m_stream.Next();
        if (!Prefix13(r))
            return false;
        if (!r.Own()->UnaryOp(op, *result))
            return false;
        r = *result;
        if (op == kOpAmp && r.Own()->Code() == kTypeRef)
            static_cast<CRefValue*>(r.Own())->SetExplicit(true);
        return true;
    }
    return Postfix(r);
}

bool CExpression::Postfix(CVariable& r)
{
    if (!Primary(r))
        return false;
    for (;;) {
        CToken& t = m_stream.Cur();
        if (IsPunct(t, kPunLBracket)) {
            CArgRef result;
            CArgRef index;
            if (!result.Valid() || !index.Valid())
                return false;
            m_stream.Next();
            if (!Assignment(*index))
                return false;
            if (!IsPunct(m_stream.Cur(), kPunRBracket))
                return ReportError("\"]\" is awaiting!");
            if (!r.Own()->BinaryOp(kOpIndex, *index, *result))
                return false;
            r = *result;
            m_stream.Next();
        } else if (IsOp(t, kOpDot)) {
            CArgRef result;
            CArgRef name;
            if (!result.Valid() || !name.Valid())
                return false;
            CToken& member = m_stream.Next();
            if (member.type != kTokIdent)
                return ReportError("awaiting a name after \".\" operator!");
            name->SetString(member.text);
            if (!r.Own()->BinaryOp(kOpDot, *name, *result))
                return false;
            r = *result;
            m_stream.Next();
        } else {
            return true;
        }
    }
}

bool CExpression::Primary(CVariable& r)
{
    CToken& t = m_stream.Cur();
    switch (t.type) {
    case kTokIdent: {
        CVariable* v;
        if (t.cacheBody == m_body.Serial() && t.cacheGeneration == g_variableGeneration) {
            v = t.cacheVar;
        } else {
            v = m_body.FindVariable(t.text, false);
            if (!v)
                return ReportError("unknown variable: %s", t.text.c_str());
            t.cacheBody = m_body.Serial();
            t.cacheGeneration = g_variableGeneration;
            t.cacheVar = v;
        }
        if (!v->Own()->UnaryOp(kOpAmp, r))
            return false;
        m_stream.Next();
        return true;
    }
    case kTokPunct:
        if (t.Code() == kPunLParen) {
            m_stream.Next();
            if (!List(r))
                return false;
            if (!IsPunct(m_stream.Cur(), kPunRParen))
                return ReportError("missing ) statement!");
            m_stream.Next();
            return true;
        }
        if (t.Code() == kPunSemicolon)
            return true; // an empty operand leaves the result as it is
        break;
    case kTokKeyword:
        switch (t.Code()) {
        case kKwTypeof:
            return TypeofNameof(r, true);
        case kKwNameof:
            return TypeofNameof(r, false);
        case kKwInt:
        case kKwFalse:
            Fresh(r);
            r.SetInt(0);
            break;
        case kKwTrue:
            Fresh(r);
            r.SetInt(1);
            break;
        case kKwFloat:
            Fresh(r);
            r.SetFloat(0.0);
            break;
        case kKwString:
            Fresh(r);
            r.SetString(std::string());
            break;
        case kKwRef:
            r.Clear();
            r.SetRef(nullptr);
            break;
        case kKwVoid:
            Fresh(r);
            r.SetVoid();
            break;
        case kKwArray:
            r.Clear();
            r.SetArray();
            break;
        default:
            return ReportError("misplaced token: %s", t.text.c_str());
        }
        m_stream.Next();
        return true;
    case kTokInt:
        Fresh(r);
        r.SetInt(static_cast<int32_t>(t.value.i));
        m_stream.Next();
        return true;
    case kTokFloat:
        Fresh(r);
        r.SetFloat(t.value.d);
        m_stream.Next();
        return true;
    case kTokString:
        Fresh(r);
        r.SetString(t.text);
        m_stream.Next();
        return true;
    case kTokSysFunc:
        return CallSystemFunction(r);
    default:
        break;
    }
    return ReportError("misplaced token: %s", t.text.c_str());
}

bool CExpression::CallSystemFunction(CVariable& r)
{
    CSystemFunction* fn = CZrtEngine::Instance().FindSystemFunction(m_stream.Cur().text);
    if (!fn)
        return ReportError("invalid system function name!");
    if (!IsPunct(m_stream.Next(), kPunLParen))
        return ReportError("\"(\" is awaiting!");
    m_stream.Next();
    ArgVector args;
    while (!IsPunct(m_stream.Cur(), kPunRParen)) {
        args->emplace_back();
        if (!args->back().Valid())
            return false;
        if (!Assignment(*args->back()))
            return false;
        if (!IsOp(m_stream.Cur(), kOpComma))
            break;
        m_stream.Next();
    }
    if (!IsPunct(m_stream.Cur(), kPunRParen))
        return ReportError("\")\" is awaiting!");
    if (!fn->Call(*args, r))
        return false;
    m_stream.Next();
    return true;
}

bool CExpression::TypeofNameof(CVariable& r, bool isTypeof)
{
    if (!IsPunct(m_stream.Next(), kPunLParen))
        return ReportError("\"(\" is awaiting!");
    m_stream.Next();
    CArgRef value;
    if (!value.Valid() || !Assignment(*value))
        return false;
    if (!IsPunct(m_stream.Cur(), kPunRParen))
        return ReportError("\")\" is awaiting!");
    if (isTypeof) {
        Fresh(r);
        r.SetString(std::string(value->Own()->TypeName()));
    } else {
        Fresh(r);
        value->Own()->UnaryOp(kOpAt, r);
    }
    m_stream.Next();
    return true;
}
