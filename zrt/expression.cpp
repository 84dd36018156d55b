#include "zrt/expression.h"

#include "zrt/array_value.h"
#include "zrt/engine.h"
#include "zrt/executable.h"
#include "zrt/numeric.h"
#include "zrt/prepared.h"
#include "zrt/ref_value.h"
#include "zrt/system_function.h"
#include "zrt/token_stream.h"
#include "zrt/vocabulary.h"

#include <iterator>
#include <memory>
#include <optional>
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

int BinaryLevel(const CToken& t)
{
    return BinaryOperatorLevel(t);
}

bool IsAssignment(int code)
{
    return IsAssignmentOperator(code);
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

// A hit of the token's cache is the common case: inline, the rest is not.
[[gnu::always_inline]] inline CVariable* CExpression::Lookup(CToken& t)
{
    if (t.cacheBody == m_body.Serial() && t.cacheGeneration == g_variableGeneration)
        return t.cacheVar;
    return LookupMiss(t);
}

bool CExpression::Evaluate(CVariable& result, bool list)
{
    // The walk may change any variable the body can reach.
    m_body.LeaveUsualShape();
    m_hostFailureReported = false;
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
        CVariable* v = Lookup(t);
        if (!v)
            return ReportError("unknown variable: %s", t.text.c_str());
        if (!TakeReference(*v, r))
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
    CSystemFunction* fn = HostFunction(m_stream.Cur());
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
    if (!CallHost(*fn, *args, r))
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

// ---- prepared forms ----

// Next, a name found among the body's own locals before is checked at its
// place there: bodies of one function declare their locals in the same
// order, so this hits in every frame of a recursion, where the cache (keyed
// by the body) never does. A leaf: a name of up to seven bytes is settled by
// its key, a longer one or a miss goes on out of line.
[[gnu::noinline]] CVariable* CExpression::LookupMiss(CToken& t)
{
    if (t.cacheKey >> 56 <= 7) {
        if (CVariable* v = m_body.LocalAtShortSlot(t.cacheSlot, t.cacheKey))
            return v;
        return LookupSlow(t);
    }
    return LookupLong(t);
}

// A name longer than seven bytes: its key and the rest of it at its place.
[[gnu::noinline]] CVariable* CExpression::LookupLong(CToken& t)
{
    if (CVariable* v = m_body.LocalAtSlot(t.cacheSlot, t.cacheKey, t.text))
        return v;
    return LookupSlow(t);
}

// Anywhere the body can see (and the cache and place filled for next time).
[[gnu::noinline]] CVariable* CExpression::LookupSlow(CToken& t)
{
    CVariable* v = m_body.FindVariable(t.text, false);
    if (!v)
        return nullptr;
    t.cacheBody = m_body.Serial();
    t.cacheGeneration = g_variableGeneration;
    t.cacheVar = v;
    t.cacheSlot = m_body.LocalSlotOf(v);
    t.cacheKey = CVariableMap::NameKey(t.text);
    return v;
}

CSystemFunction* CExpression::HostFunction(CToken& t)
{
    if (t.cacheFn && t.cacheFnGeneration == g_hostTableGeneration) {
        t.cacheFn->CountCall();
        return t.cacheFn;
    }
    CSystemFunction* fn = CZrtEngine::Instance().FindSystemFunction(t.text);
    if (fn) {
        t.cacheFn = fn;
        t.cacheFnGeneration = g_hostTableGeneration;
    }
    return fn;
}

namespace
{

// The integer value a name reads as, when it holds one itself or through
// one plain reference; false for anything else.
[[gnu::always_inline]] inline CIntValue* IntOf(CVariable* v)
{
    CValue* val = v->Own();
    if (val->Code() == kTypeRef) {
        auto* r = static_cast<CRefValue*>(val);
        CVariable* t = r->Target();
        if (r->IsExplicit() || !t)
            return nullptr;
        val = t->Own();
    }
    return val->Code() == kTypeInt ? static_cast<CIntValue*>(val) : nullptr;
}

// The array a name holds itself or through one plain reference.
CArrayValue* ArrayOf(CVariable* v)
{
    CValue* val = v->Own();
    if (val->Code() == kTypeRef) {
        auto* r = static_cast<CRefValue*>(val);
        CVariable* t = r->Target();
        if (r->IsExplicit() || !t)
            return nullptr;
        val = t->Own();
    }
    return val->Code() == kTypeArray ? static_cast<CArrayValue*>(val) : nullptr;
}

// An integer operator as the int value applies it; false for a division by
// zero (which the walk reports) or an operator this form does not know.
[[gnu::always_inline]] inline bool IntBinary(int op, int32_t a, int32_t b, int32_t& r)
{
    switch (op) {
    case kOpPlus:
    case kOpAddAssign:
        r = zrt::WrapAdd(a, b);
        return true;
    case kOpMinus:
    case kOpSubAssign:
        r = zrt::WrapSub(a, b);
        return true;
    case kOpStar:
    case kOpMulAssign:
        r = zrt::WrapMul(a, b);
        return true;
    case kOpSlash:
    case kOpDivAssign:
        if (b == 0)
            return false;
        r = zrt::WrapDiv(a, b);
        return true;
    case kOpPercent:
    case kOpModAssign:
        if (b == 0)
            return false;
        r = zrt::WrapMod(a, b);
        return true;
    case kOpShl:
        r = zrt::ShiftLeft(a, b);
        return true;
    case kOpShr:
        r = zrt::ShiftRight(a, b);
        return true;
    case kOpAmp:
    case kOpAndAssign:
        r = a & b;
        return true;
    case kOpXor:
    case kOpXorAssign:
        r = a ^ b;
        return true;
    case kOpOr:
    case kOpOrAssign:
        r = a | b;
        return true;
    case kOpEq:
        r = a == b;
        return true;
    case kOpNe:
        r = a != b;
        return true;
    case kOpLess:
        r = a < b;
        return true;
    case kOpGreater:
        r = a > b;
        return true;
    case kOpLe:
        r = a <= b;
        return true;
    case kOpGe:
        r = a >= b;
        return true;
    case kOpAndAnd:
        r = (a != 0 && b != 0);
        return true;
    case kOpOrOr:
        r = (a != 0 || b != 0);
        return true;
    case kOpAssign:
        r = b;
        return true;
    default:
        return false;
    }
}

// IntBinary for the operator at place op of kIntOperators: one jump
// instead of a search among the operators' codes.
[[gnu::always_inline]] inline bool IntBinaryAt(uint8_t op, int32_t a, int32_t b, int32_t& r)
{
    static_assert(kIntOperatorCount == 27);
    switch (op) {
#define ZRT_INT_OP(n)                                                                              \
    case n:                                                                                        \
        return IntBinary(kIntOperators[n], a, b, r);
        ZRT_INT_OP(0)
        ZRT_INT_OP(1)
        ZRT_INT_OP(2)
        ZRT_INT_OP(3)
        ZRT_INT_OP(4)
        ZRT_INT_OP(5)
        ZRT_INT_OP(6)
        ZRT_INT_OP(7)
        ZRT_INT_OP(8)
        ZRT_INT_OP(9)
        ZRT_INT_OP(10)
        ZRT_INT_OP(11)
        ZRT_INT_OP(12)
        ZRT_INT_OP(13)
        ZRT_INT_OP(14)
        ZRT_INT_OP(15)
        ZRT_INT_OP(16)
        ZRT_INT_OP(17)
        ZRT_INT_OP(18)
        ZRT_INT_OP(19)
        ZRT_INT_OP(20)
        ZRT_INT_OP(21)
        ZRT_INT_OP(22)
        ZRT_INT_OP(23)
        ZRT_INT_OP(24)
        ZRT_INT_OP(25)
        ZRT_INT_OP(26)
#undef ZRT_INT_OP
    default:
        return false;
    }
}

void SetLiteral(CVariable& v, const CToken& t)
{
    Fresh(v);
    switch (t.type) {
    case kTokInt:
        v.SetInt(static_cast<int32_t>(t.value.i));
        break;
    case kTokFloat:
        v.SetFloat(t.value.d);
        break;
    default:
        v.SetString(t.text);
        break;
    }
}

// An operand of a prepared form into v: a reference to the named variable
// (name) or, without one, the literal token's value. False when the
// reference cannot be taken (the walk's reading of the name would fail the
// same way).
bool OperandInto(CVariable* name, const CToken& literal, CVariable& v)
{
    if (name)
        return TakeReference(*name, v);
    SetLiteral(v, literal);
    return true;
}

} // namespace

// Keeps what preparing the token's expression gave (null: it has no form).
[[gnu::noinline]] void CExpression::Prepare(CToken& t, CPrepared* made)
{
    std::unique_ptr<CPrepared> p(made);
    if (p)
        m_stream.List()->Keep(p.get());
    t.prepared = p.release();
    t.preparedState = t.prepared ? 1 : 2;
}

CPrepared* CExpression::PreparedAt(int terminator, size_t temps)
{
    CTokenList* list = m_stream.List();
    if (!list->IsPreparable() || !RoomForWalk(temps))
        return nullptr;
    CToken& t = m_stream.Cur();
    if (t.preparedState == 0) [[unlikely]]
        PrepareHere(terminator);
    if (t.preparedState != 1 || t.prepared->terminator != terminator)
        return nullptr;
    return t.prepared;
}

// Makes and keeps the prepared form of the expression at the cursor (once
// per token, kept apart from the common path).
[[gnu::noinline]] void CExpression::PrepareHere(int terminator)
{
    Prepare(m_stream.Cur(), CPrepared::Make(*m_stream.List(), m_stream.Cursor(), terminator));
}

// The variable a name token stands for when the token's cache or its place
// among the body's locals (a name of up to seven bytes) has it at hand;
// null otherwise, which says nothing about whether the name exists. Makes
// no call, so that a form whose names are at hand runs without one.
[[gnu::always_inline]] inline CVariable* CExpression::LookupQuick(CToken& t)
{
    if (t.cacheBody == m_body.Serial() && t.cacheGeneration == g_variableGeneration)
        return t.cacheVar;
    if (t.cacheKey >> 56 <= 7)
        return m_body.LocalAtShortSlot(t.cacheSlot, t.cacheKey);
    return nullptr;
}

// The integer an operand of a form reads (a number, a name, or an element
// of an array by a number): kYes, or kNo when it holds no integer. With
// quick lookups (kQuick), kAgain when a name is not at hand: the form is
// then read again with the full lookup (reading changes nothing).
template <bool kQuick>
[[gnu::always_inline]] inline int CExpression::ReadOperand(const CPrepared::Op& op, int32_t& value)
{
    switch (op.kind) {
    case CPrepared::kPushInt:
        value = op.value;
        return kYes;
    case CPrepared::kPushName: {
        CVariable* v = kQuick ? LookupQuick(*op.token) : Lookup(*op.token);
        if (!v)
            return kQuick ? kAgain : kNo;
        CIntValue* iv = IntOf(v);
        if (!iv)
            return kNo;
        value = iv->m_value;
        return kYes;
    }
    case CPrepared::kPushElement: {
        CVariable* v = kQuick ? LookupQuick(*op.token) : Lookup(*op.token);
        if (!v)
            return kQuick ? kAgain : kNo;
        CArrayValue* arr = ArrayOf(v);
        if (!arr || op.value < 0 || static_cast<size_t>(op.value) >= arr->GetElements().size())
            return kNo;
        CIntValue* iv = IntOf(arr->GetElements()[static_cast<size_t>(op.value)].get());
        if (!iv)
            return kNo;
        value = iv->m_value;
        return kYes;
    }
    default:
        return kNo;
    }
}

// "name op number" and "name op= number" on the variable of the name.
template <bool kAssign>
[[gnu::always_inline]] inline bool CExpression::NameOpLiteral(CPrepared& p, CVariable* v,
                                                              int32_t& value)
{
    CIntValue* iv = IntOf(v);
    if (!iv || !IntBinaryAt(p.shapeOp, iv->m_value, p.shapeLiteral, value))
        return false;
    if (kAssign)
        iv->m_value = value;
    m_stream.SetCursor(p.end);
    return true;
}

// The commonest shapes whose names are at hand run without a call; the
// rest, and a name not at hand, go on out of line.
bool CExpression::RunInt(CPrepared& p, int32_t& value)
{
    switch (p.shape) {
    case CPrepared::kNameOpLiteral:
        if (CVariable* v = LookupQuick(*p.shapeName)) [[likely]]
            return NameOpLiteral<false>(p, v, value);
        return RunIntNamed(p, value);
    case CPrepared::kAssignLiteral:
        if (CVariable* v = LookupQuick(*p.shapeName)) [[likely]]
            return NameOpLiteral<true>(p, v, value);
        return RunIntNamed(p, value);
    case CPrepared::kGeneral:
        return RunIntCode(p, value);
    default:
        return RunIntOperands(p, value);
    }
}

// RunInt's two shapes of a name and a number, with the full lookup.
[[gnu::noinline]] bool CExpression::RunIntNamed(CPrepared& p, int32_t& value)
{
    CVariable* v = Lookup(*p.shapeName);
    if (!v)
        return false;
    return p.shape == CPrepared::kAssignLiteral ? NameOpLiteral<true>(p, v, value)
                                                : NameOpLiteral<false>(p, v, value);
}

// The shapes of one or two operands without an assignment, without the
// postfix loop: kYes, kNo, or (kQuick) kAgain.
template <bool kQuick>
[[gnu::always_inline]] inline int CExpression::Operands(CPrepared& p, int32_t& value)
{
    if (p.shape == CPrepared::kOperand) {
        const int r = ReadOperand<kQuick>(p.shapeA, value);
        if (r != kYes)
            return r;
    } else {
        int32_t a;
        int32_t b;
        int r = ReadOperand<kQuick>(p.shapeA, a);
        if (r != kYes)
            return r;
        r = ReadOperand<kQuick>(p.shapeB, b);
        if (r != kYes)
            return r;
        if (!IntBinaryAt(p.shapeOp, a, b, value))
            return kNo;
    }
    m_stream.SetCursor(p.end);
    return kYes;
}

[[gnu::noinline]] bool CExpression::RunIntOperands(CPrepared& p, int32_t& value)
{
    const int r = Operands<true>(p, value);
    if (r != kAgain) [[likely]]
        return r == kYes;
    return RunIntOperandsSlow(p, value);
}

[[gnu::noinline]] bool CExpression::RunIntOperandsSlow(CPrepared& p, int32_t& value)
{
    return Operands<false>(p, value) == kYes;
}

// The postfix loop of an integer form of any shape.
[[gnu::noinline]] bool CExpression::RunIntCode(CPrepared& p, int32_t& value)
{
    // The target first: reading the operands changes nothing, so a target
    // that holds no integer (an array that is appended to) ends the form at
    // once.
    CIntValue* target = nullptr;
    if (p.target) {
        CVariable* v = Lookup(*p.target);
        target = v ? IntOf(v) : nullptr;
        if (!target)
            return false;
    }
    int32_t stack[CPrepared::kMaxStack];
    int sp = 0;
    for (const CPrepared::Op& op : p.code) {
        switch (op.kind) {
        case CPrepared::kPushInt:
        case CPrepared::kPushName:
        case CPrepared::kPushElement:
            if (ReadOperand<false>(op, stack[sp++]) != kYes)
                return false;
            break;
        case CPrepared::kBinary: {
            --sp;
            if (!IntBinary(op.code, stack[sp - 1], stack[sp], stack[sp - 1]))
                return false;
            break;
        }
        case CPrepared::kUnary: {
            int32_t& a = stack[sp - 1];
            a = op.code == kOpMinus ? zrt::WrapNeg(a) : op.code == kOpTilde ? ~a : (a == 0);
            break;
        }
        }
    }
    value = stack[0];
    if (target) {
        int32_t r;
        if (!IntBinary(p.assignOp, target->m_value, value, r))
            return false;
        target->m_value = r;
        value = r;
    }
    m_stream.SetCursor(p.end);
    return true;
}

// The walk's own steps for "name op= operand", without reading the tokens.
bool CExpression::RunSimple(CPrepared& p, CVariable& r, bool& ok)
{
    CVariable* target = Lookup(*p.target);
    CVariable* operand = p.operand->type == kTokIdent ? Lookup(*p.operand) : nullptr;
    if (!target || (p.operand->type == kTokIdent && !operand))
        return false;
    if (!TakeReference(*target, r)) {
        m_stream.SetCursor(p.targetIt);
        ok = false;
        return true;
    }
    m_stream.SetCursor(p.end);
    CArgRef result;
    CArgRef right;
    if (!OperandInto(operand, *p.operand, *right)) {
        ok = false;
        return true;
    }
    ok = r.BinaryOp(p.assignOp, *right, *result);
    if (ok)
        r = *result;
    return true;
}

// RunSimple for a statement: a target that holds a value itself (no
// reference) is what the walk's reference to it would hand the operator to,
// so it applies the operator itself, without the reference and the copy of
// the result that the statement's value would hold. False when the target
// is a reference or unnamed, or a name is missing.
bool CExpression::RunSimpleStatement(CPrepared& p, bool& ok)
{
    CVariable* target = Lookup(*p.target);
    if (!target || target->Own()->IsRef() || !target->HasName())
        return false;
    CVariable* operand = nullptr;
    if (p.operand->type == kTokIdent) {
        operand = Lookup(*p.operand);
        if (!operand)
            return false;
    }
    m_stream.SetCursor(p.end);
    CArgRef result;
    CArgRef right;
    if (!OperandInto(operand, *p.operand, *right)) {
        ok = false;
        return true;
    }
    ok = target->BinaryOp(p.assignOp, *right, *result);
    return true;
}

// The host call of a prepared "[name =] host(operands)": the operands as
// references to the named variables (names[i]) or as literals, the cursor
// after the closing parenthesis, then the call into `result`. False when an
// operand or the call fails (the cursor is where the walk would stop).
bool CExpression::CallPreparedHost(CPrepared& p, CToken& fnToken, CVariable* const* names,
                                   CVariable& result)
{
    CSystemFunction* fn = HostFunction(fnToken);
    ArgVector args;
    for (size_t i = 0; i < p.args.size(); ++i) {
        args->emplace_back();
        if (!OperandInto(names[i], *p.args[i], *args->back())) {
            m_stream.SetCursor(p.closeParen);
            return false;
        }
    }
    m_stream.SetCursor(p.closeParen);
    return CallHost(*fn, *args, result);
}

// Calls the host function; a failure notes whether the function reported
// its own message (the statement then adds none).
bool CExpression::CallHost(CSystemFunction& fn, std::vector<CArgRef>& args, CVariable& result)
{
    CZrtEngine& engine = CZrtEngine::Instance();
    const int errorsBefore = engine.ErrorCount();
    if (fn.Call(args, result))
        return true;
    m_hostFailureReported = engine.ErrorCount() != errorsBefore;
    return false;
}

// The walk's own steps for "[name =] host(operands)".
bool CExpression::RunHost(CPrepared& p, CVariable& r, bool& ok)
{
    CVariable* target = p.target ? Lookup(*p.target) : nullptr;
    if (p.target && !target)
        return false;
    CVariable* names[8];
    for (size_t i = 0; i < p.args.size(); ++i) {
        names[i] = p.args[i]->type == kTokIdent ? Lookup(*p.args[i]) : nullptr;
        if (p.args[i]->type == kTokIdent && !names[i])
            return false;
    }
    CToken& fnToken = *p.function;
    const bool cached = fnToken.cacheFn && fnToken.cacheFnGeneration == g_hostTableGeneration;
    if (!cached)
        return false; // the walk finds (and caches) the function
    if (target && !TakeReference(*target, r)) {
        m_stream.SetCursor(p.targetIt);
        ok = false;
        return true;
    }
    std::optional<CArgRef> result;
    std::optional<CArgRef> right;
    if (target) {
        result.emplace();
        right.emplace();
    }
    CVariable& callResult = target ? **right : r;
    if (!CallPreparedHost(p, fnToken, names, callResult)) {
        ok = false;
        return true;
    }
    m_stream.SetCursor(p.end);
    if (target) {
        ok = r.BinaryOp(kOpAssign, **right, **result);
        if (ok)
            r = **result;
    } else {
        ok = true;
    }
    return true;
}

// "array += operand" as the walk runs it (the array's own "+=" appends a
// copy of what the operand's reference leads to), without the references;
// false when the target holds no array itself or the operand is a
// reference.
bool CExpression::RunAppend(CPrepared& p)
{
    CVariable* target = Lookup(*p.target);
    if (!target || target->Own()->Code() != kTypeArray)
        return false;
    auto* arr = static_cast<CArrayValue*>(target->Own());
    if (p.operand->type == kTokIdent) {
        CVariable* operand = Lookup(*p.operand);
        if (!operand)
            return false;
        const CValue* v = operand->Own();
        if (v->IsRef() || !operand->HasName())
            return false;
        m_stream.SetCursor(p.end);
        if (v->Code() == kTypeInt) {
            arr->AppendInt(nullptr, static_cast<const CIntValue*>(v)->m_value);
            return true;
        }
        arr->AppendCopy(*operand);
        return true;
    }
    CArgRef literal;
    if (!literal.Valid())
        return false;
    SetLiteral(*literal, *p.operand);
    m_stream.SetCursor(p.end);
    arr->AppendCopy(*literal);
    return true;
}

// RunHostStatement through the body's host frame: the same steps in the
// same order as CallPreparedHost and the assignment, with the operands and
// the result in variables kept for the purpose instead of temporaries.
[[gnu::always_inline]] inline bool
CExpression::CallHostStatement(CPrepared& p, CVariable* const* names, CVariable* target, bool& ok)
{
    if (!m_host) {
        m_host = std::make_unique<HostFrame>();
        m_host->refs.reserve(8);
    }
    HostFrame& f = *m_host;
    // RunHostStatement has found the function in the token's cache.
    CSystemFunction* fn = p.function->cacheFn;
    fn->CountCall();
    // Lets the operands go, newest first, however the call ends.
    struct Release {
        HostFrame& f;
        size_t made = 0;
        void Operands()
        {
            while (made != 0) {
                CVariable& a = f.args[--made];
                if (a.Own()->Code() == kTypeRef)
                    a.ClearAs<CRefValue>();
                else
                    a.Clear();
            }
            f.refs.clear();
        }
        ~Release()
        {
            Operands();
            f.result.Clear();
            f.busy = false;
        }
    } release{f};
    f.busy = true;
    for (size_t i = 0; i < p.args.size(); ++i) {
        CVariable& a = f.args[i];
        f.refs.emplace_back(a);
        ++release.made;
        if (!OperandInto(names[i], *p.args[i], a)) {
            m_stream.SetCursor(p.closeParen);
            ok = false;
            return true;
        }
    }
    m_stream.SetCursor(p.closeParen);
    if (!CallHost(*fn, f.refs, f.result)) {
        ok = false;
        return true;
    }
    release.Operands();
    m_stream.SetCursor(p.end);
    ok = true;
    if (!target)
        return true;
    CValue& value = f.result.GetValue();
    if (target->Own()->Code() == kTypeInt && value.Code() == kTypeInt) {
        static_cast<CIntValue*>(target->Own())->m_value = static_cast<CIntValue&>(value).m_value;
        return true;
    }
    CArgRef result;
    ok = target->BinaryOp(kOpAssign, f.result, *result);
    return true;
}

// RunHost for a statement: a target that holds a plain value takes the
// result by its own "=" (an int taking an int directly), without the
// references the statement's value would hold.
bool CExpression::RunHostStatement(CPrepared& p, bool& ok)
{
    CVariable* target = p.target ? Lookup(*p.target) : nullptr;
    if (p.target && (!target || target->Own()->IsRef() || !target->HasName()))
        return false;
    CVariable* names[8];
    for (size_t i = 0; i < p.args.size(); ++i) {
        names[i] = p.args[i]->type == kTokIdent ? Lookup(*p.args[i]) : nullptr;
        if (p.args[i]->type == kTokIdent && !names[i])
            return false;
    }
    CToken& fnToken = *p.function;
    if (!fnToken.cacheFn || fnToken.cacheFnGeneration != g_hostTableGeneration)
        return false; // the walk finds (and caches) the function
    if (m_host && m_host->busy)
        return RunHostStatementNested(p, names, target, ok);
    return CallHostStatement(p, names, target, ok);
}

// RunHostStatement while the body's host frame is in use: the operands and
// the result in temporaries.
[[gnu::noinline]] bool CExpression::RunHostStatementNested(CPrepared& p, CVariable* const* names,
                                                           CVariable* target, bool& ok)
{
    CArgRef callResult;
    if (!callResult.Valid())
        return false;
    if (!CallPreparedHost(p, *p.function, names, *callResult)) {
        ok = false;
        return true;
    }
    m_stream.SetCursor(p.end);
    if (!target) {
        ok = true;
        return true;
    }
    CValue& value = callResult->GetValue();
    if (target->Own()->Code() == kTypeInt && value.Code() == kTypeInt) {
        static_cast<CIntValue*>(target->Own())->m_value = static_cast<CIntValue&>(value).m_value;
        ok = true;
        return true;
    }
    CArgRef result;
    ok = target->BinaryOp(kOpAssign, *callResult, *result);
    return true;
}

bool CExpression::TryPreparedStatement(bool& ok)
{
    // The walk would hold a temporary for the value.
    CPrepared* p = PreparedAt(kPunSemicolon, 1);
    if (!p)
        return false;
    m_hostFailureReported = false;
    // "name op= number" on an int, the commonest statement, without a call.
    if (p->shape == CPrepared::kAssignLiteral) {
        CVariable* v = Lookup(*p->target);
        CIntValue* iv = v ? IntOf(v) : nullptr;
        int32_t value;
        if (iv && IntBinary(p->assignOp, iv->m_value, p->code[0].value, value)) {
            iv->m_value = value;
            m_stream.SetCursor(std::next(p->end));
            ok = true;
            return true;
        }
    } else if (p->isInt && !p->appends) {
        int32_t value;
        if (RunInt(*p, value)) {
            m_stream.SetCursor(std::next(p->end));
            ok = true;
            return true;
        }
    }
    if (p->appends && RunAppend(*p)) {
        m_stream.SetCursor(std::next(p->end));
        ok = true;
        return true;
    }
    if (p->isHost && RunHostStatement(*p, ok)) {
        if (ok)
            m_stream.SetCursor(std::next(p->end));
        return true;
    }
    return TryPreparedStatementSlow(*p, ok);
}

// The forms of a statement that are not integer ones; the statement's value
// is taken as the walk takes it where a form needs one.
[[gnu::noinline]] bool CExpression::TryPreparedStatementSlow(CPrepared& p, bool& ok)
{
    if (p.appends) {
        // The append did not apply (no array, or a reference to append):
        // the integer form that TryPreparedStatement left comes now.
        int32_t value;
        if (p.isInt && p.shape != CPrepared::kAssignLiteral && RunInt(p, value)) {
            m_stream.SetCursor(std::next(p.end));
            ok = true;
            return true;
        }
    }
    if (p.isSimple) {
        if (!RunSimpleStatement(p, ok)) {
            CArgRef value;
            if (!value.Valid() || !RunSimple(p, *value, ok))
                return false;
        }
    } else if (p.isHost) {
        // RunHostStatement found the form does not apply to the target.
        CArgRef value;
        if (!value.Valid() || !RunHost(p, *value, ok))
            return false;
    } else {
        return false;
    }
    if (ok)
        m_stream.SetCursor(std::next(p.end));
    return true;
}

bool CExpression::TryPrepared(CVariable& result, int terminator, bool& ok)
{
    CPrepared* p = PreparedAt(terminator);
    if (!p)
        return false;
    m_hostFailureReported = false;
    if (p->isInt) {
        int32_t value;
        if (RunInt(*p, value)) {
            ok = true;
            return true;
        }
    }
    if (p->isSimple)
        return RunSimple(*p, result, ok);
    if (p->isHost)
        return RunHost(*p, result, ok);
    return false;
}

// A token has a prepared form only in a preparable list (which stays so):
// the form made before runs after the fewest checks; a token not tried yet
// goes the long way, which makes its form.
bool CExpression::TryPreparedInt(int terminator, int32_t& value, size_t temps)
{
    CToken& t = m_stream.Cur();
    if (t.preparedState == 1) [[likely]] {
        CPrepared& p = *t.prepared;
        if (p.terminator != terminator || !p.isInt || !RoomForWalk(temps))
            return false;
        return RunInt(p, value);
    }
    return TryPreparedIntSlow(terminator, value, temps);
}

[[gnu::noinline]] bool CExpression::TryPreparedIntSlow(int terminator, int32_t& value, size_t temps)
{
    CPrepared* p = PreparedAt(terminator, temps);
    return p && p->isInt && RunInt(*p, value);
}

bool CExpression::TryPreparedBranch(bool& truth, std::list<CToken>::iterator& brace)
{
    CTokenList* list = m_stream.List();
    if (!list->IsPreparable())
        return false;
    CToken& t = m_stream.Cur();
    if (t.preparedState == 0) [[unlikely]]
        Prepare(t, CPrepared::MakeBranch(*list, m_stream.Cursor()));
    if (t.preparedState != 1 || !t.prepared->isBranch || !RoomForWalk(0))
        return false;
    CPrepared& b = *t.prepared;
    int32_t value;
    if (!RunInt(*b.condition, value))
        return false;
    truth = value != 0;
    brace = b.brace;
    return true;
}
