/*
 * Recognises statements and conditions simple enough to run from a ready-made record instead of
 * token by token. CPrepared::Make tries a host call with plain arguments, then an assignment of
 * one operand, then an integer expression, which CIntReader turns into postfix code; short code
 * also gets a shape. MakeBranch builds on Make for a condition in parentheses followed by a brace.
 * A null result means that no form fits. The records point into the token list, so the tokens they
 * refer to must stay in place as long as the records are used.
 */
#include "zrt/prepared.h"

#include "zrt/vocabulary.h"

#include <iterator>
#include <memory>

namespace
{

// Longer expressions are left to the token walk: the limit keeps the
// prepared evaluation's stack and its use of temporaries small.
constexpr int kMaxTokens = 48;
// Limits nesting, not the number of groups: the count drops again at each closing parenthesis.
constexpr int kMaxParens = 8;

bool IsPunct(const CToken& t, int code)
{
    // The type is tested first, since a code has its meaning only together with the type.
    return t.type == kTokPunct && t.Code() == code;
}
bool IsOp(const CToken& t, int code)
{
    return t.type == kTokOperator && t.Code() == code;
}

// A postfix "[" or "." after an operand takes the expression out of the
// prepared forms.
bool PostfixFollows(const CToken& t)
{
    return IsPunct(t, kPunLBracket) || IsOp(t, kOpDot);
}

// Reads an integer expression into postfix order, by the same precedence
// climbing as the evaluator.
class CIntReader
{
  public:
    CIntReader(CTokenList& list, CTokenList::Iterator it, std::vector<CPrepared::Op>& code)
        : m_list(list), m_it(it), m_code(code)
    {
    }
    bool Binary(int minLevel)
    {
        // Starts on the first token of an operand and, on success, stops on the first token it
        // does not use. The right side is read one level higher, so equal levels group to the
        // left: "a - b - c" becomes a b - c -, while "a - b * 2" becomes a b 2 * -.
        if (!Unary())
            return false;
        for (;;) {
            const int level = BinaryOperatorLevel(*m_it);
            if (level < minLevel || level == 0)
                return true;
            const int op = m_it->Code();
            if (!Advance() || !Binary(level + 1))
                return false;
            Emit({CPrepared::kBinary, op, 0, nullptr});
            if (m_depth < 1)
                return false;
            // The operator takes two values and leaves one: after "a b" the depth is 2, after the
            // operator 1.
            --m_depth;
        }
    }
    CTokenList::Iterator Position() const { return m_it; }
    // The deepest point counts, not the length: "a+b+c+d" needs 2 places, "a+(b+(c+d))" needs 4.
    bool Ok() const { return m_maxDepth <= CPrepared::kMaxStack; }

  private:
    bool Advance()
    {
        // Succeeds only if a real token follows, so after a successful read Position() can be
        // dereferenced without an end check.
        if (++m_tokens > kMaxTokens)
            return false;
        ++m_it;
        return m_it != m_list.Tokens().end() && m_it->type != kTokEnd;
    }
    void Emit(const CPrepared::Op& op) { m_code.push_back(op); }
    void Push()
    {
        if (++m_depth > m_maxDepth)
            m_maxDepth = m_depth;
    }
    bool Unary()
    {
        CToken& t = *m_it;
        if (t.type == kTokOperator &&
            (t.Code() == kOpNot || t.Code() == kOpTilde || t.Code() == kOpMinus)) {
            // The operator is emitted after its operand, so "-~x" becomes x ~ -. The depth stays
            // the same, because one value replaces another.
            const int op = t.Code();
            if (!Advance() || !Unary())
                return false;
            Emit({CPrepared::kUnary, op, 0, nullptr});
            return true;
        }
        switch (t.type) {
        case kTokInt:
            Emit({CPrepared::kPushInt, 0, static_cast<int32_t>(t.value.i), nullptr});
            break;
        case kTokIdent: {
            // "name[number]" reads an element.
            auto open = std::next(m_it);
            if (open != m_list.Tokens().end() && IsPunct(*open, kPunLBracket)) {
                auto index = std::next(open);
                // Only a literal index is taken; "a[i]" or "a[1+2]" makes the whole read fail.
                if (index == m_list.Tokens().end() || index->type != kTokInt)
                    return false;
                auto close = std::next(index);
                if (close == m_list.Tokens().end() || !IsPunct(*close, kPunRBracket))
                    return false;
                Emit({CPrepared::kPushElement, 0, static_cast<int32_t>(index->value.i), &t});
                Push();
                m_it = close;
                // Counts the bracket, the index and the closing bracket skipped by the jump; the
                // Advance below counts one more and checks the limit.
                m_tokens += 3;
                return Advance() && !PostfixFollows(*m_it);
            }
            // Only the token is recorded. The name is not looked up here, so nothing is known yet
            // about the type of its value.
            Emit({CPrepared::kPushName, 0, 0, &t});
            break;
        }
        case kTokPunct:
            if (t.Code() != kPunLParen || ++m_parens > kMaxParens)
                return false;
            if (!Advance() || !Binary(3) || !IsPunct(*m_it, kPunRParen))
                return false;
            --m_parens;
            if (!Advance() || PostfixFollows(*m_it))
                return false;
            return true; // the group's value is already counted
        default:
            return false;
        }
        Push();
        return Advance() && !PostfixFollows(*m_it);
    }

    CTokenList& m_list;
    CTokenList::Iterator m_it;
    std::vector<CPrepared::Op>& m_code;
    int m_tokens = 0;
    int m_parens = 0;
    int m_depth = 0;
    int m_maxDepth = 0;
};

bool IsOperand(const CToken& t)
{
    return t.type == kTokIdent || t.type == kTokInt || t.type == kTokFloat || t.type == kTokString;
}

} // namespace

int BinaryOperatorLevel(const CToken& t)
{
    // A higher level binds tighter, and 0 means that the token is no binary operator. The lowest
    // real level is 3, which is why a full expression is read with Binary(3).
    if (t.type != kTokOperator)
        return 0;
    switch (t.Code()) {
    case kOpOrOr:
        return 3;
    case kOpAndAnd:
        return 4;
    // These three share a level, so "a | b & c" groups as (a | b) & c.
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

bool IsAssignmentOperator(int code)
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

namespace
{
bool IsOperand(const CPrepared::Op& op)
{
    return op.kind == CPrepared::kPushInt || op.kind == CPrepared::kPushName ||
           op.kind == CPrepared::kPushElement;
}
} // namespace

CPrepared* CPrepared::Make(CTokenList& list, CTokenList::Iterator start, int terminator)
{
    const auto endOfList = list.Tokens().end();
    auto next = [&](CTokenList::Iterator it) {
        ++it;
        return it;
    };
    auto atEnd = [&](CTokenList::Iterator it) { return it == endOfList || it->type == kTokEnd; };
    if (atEnd(start))
        return nullptr;
    // Held by a unique_ptr so that each early return frees it; on success the caller gets the raw
    // pointer.
    auto p = std::make_unique<CPrepared>();
    p->terminator = terminator;
    CTokenList::Iterator rhs = start;
    // "name op=" (":=" has forms of its own and stays with the walk).
    if (start->type == kTokIdent) {
        const auto op = next(start);
        if (!atEnd(op) && op->type == kTokOperator && IsAssignmentOperator(op->Code()) &&
            op->Code() != kOpRetype) {
            p->target = &*start;
            p->targetIt = start;
            p->assignOp = op->Code();
            rhs = next(op);
            if (atEnd(rhs))
                return nullptr;
        }
    }
    // A host-function call with plain arguments.
    if (rhs->type == kTokSysFunc && (p->target == nullptr || p->assignOp == kOpAssign)) {
        // From here on the result is a host call or null, as the integer reader takes no calls
        // either. "x += f(1)" does not get here and ends as null further down.
        auto it = next(rhs);
        if (atEnd(it) || !IsPunct(*it, kPunLParen))
            return nullptr;
        it = next(it);
        while (!atEnd(it) && !IsPunct(*it, kPunRParen)) {
            if (!IsOperand(*it) || p->args.size() >= 8)
                return nullptr;
            p->args.push_back(&*it);
            it = next(it);
            if (atEnd(it))
                return nullptr;
            if (IsOp(*it, kOpComma)) {
                it = next(it);
                // A comma must be followed by another argument: "f(1,)" is refused, while "f()"
                // passes without entering the loop.
                if (atEnd(it) || IsPunct(*it, kPunRParen))
                    return nullptr;
            } else if (!IsPunct(*it, kPunRParen)) {
                return nullptr;
            }
        }
        if (atEnd(it))
            return nullptr;
        p->closeParen = it;
        it = next(it);
        if (atEnd(it) || !IsPunct(*it, terminator))
            return nullptr;
        p->function = &*rhs;
        p->end = it;
        p->isHost = true;
        return p.release();
    }
    // "name op= operand".
    if (p->target && IsOperand(*rhs)) {
        const auto after = next(rhs);
        if (!atEnd(after) && IsPunct(*after, terminator)) {
            // There is no return here, because the same text can also be an integer expression: "x
            // = y" sets both isSimple and isInt, "x = 1.5" only isSimple. Both forms end on the
            // same terminator.
            p->operand = &*rhs;
            p->end = after;
            p->isSimple = true;
            p->appends = p->assignOp == kOpAddAssign;
        }
    }
    // An integer expression.
    CIntReader reader(list, rhs, p->code);
    if (reader.Binary(3) && reader.Ok() && IsPunct(*reader.Position(), terminator)) {
        p->isInt = true;
        p->end = reader.Position();
    } else {
        // A failed read leaves partial code behind, and the record may still be returned as a
        // simple assignment.
        p->code.clear();
    }
    if (!p->isInt && !p->isSimple)
        return nullptr;
    if (p->isInt) {
        const auto& c = p->code;
        // The narrow shape is tested before the general one, which would match it too: "i < 10"
        // gives i, 10 and the index of "<", provided the operator is in kIntOperators. Parentheses
        // emit nothing, so "(i) < 10" has the same shape. "x = y + 1" has a target and three
        // entries and gets no shape.
        if (!p->target && c.size() == 3 && c[0].kind == kPushName && c[1].kind == kPushInt &&
            c[2].kind == kBinary && IntOperatorIndex(c[2].code) < kIntOperatorCount) {
            p->shape = kNameOpLiteral;
            p->shapeName = c[0].token;
            p->shapeLiteral = c[1].value;
            p->shapeOp = static_cast<uint8_t>(IntOperatorIndex(c[2].code));
        } else if (p->target && c.size() == 1 && c[0].kind == kPushInt &&
                   IntOperatorIndex(p->assignOp) < kIntOperatorCount) {
            p->shape = kAssignLiteral;
            p->shapeName = p->target;
            p->shapeLiteral = c[0].value;
            p->shapeOp = static_cast<uint8_t>(IntOperatorIndex(p->assignOp));
        } else if (!p->target && c.size() == 1 && IsOperand(c[0])) {
            p->shape = kOperand;
            p->shapeA = c[0];
        } else if (!p->target && c.size() == 3 && IsOperand(c[0]) && IsOperand(c[1]) &&
                   c[2].kind == kBinary && IntOperatorIndex(c[2].code) < kIntOperatorCount) {
            p->shape = kOperandOpOperand;
            p->shapeOp = static_cast<uint8_t>(IntOperatorIndex(c[2].code));
            p->shapeA = c[0];
            p->shapeB = c[1];
        }
    }
    p->code.shrink_to_fit();
    return p.release();
}

int IntOperatorIndex(int code)
{
    for (int i = 0; i < kIntOperatorCount; ++i)
        if (kIntOperators[i] == code)
            return i;
    // One past the last valid index stands for "not found", so callers must compare before using
    // it.
    return kIntOperatorCount;
}

CPrepared* CPrepared::MakeBranch(CTokenList& list, CTokenList::Iterator keyword)
{
    const auto endOfList = list.Tokens().end();
    auto open = std::next(keyword);
    if (open == endOfList || !IsPunct(*open, kPunLParen))
        return nullptr;
    auto start = std::next(open);
    if (start == endOfList)
        return nullptr;
    CToken& first = *start;
    // The condition's first token remembers the outcome: 0 is not tried yet, 1 has a record, 2 has
    // no form. State 2 spares a second attempt that would fail the same way.
    if (first.preparedState == 0) {
        CPrepared* made = Make(list, start, kPunRParen);
        if (made)
            list.Keep(made);
        first.prepared = made;
        first.preparedState = made ? 1 : 2;
    }
    CPrepared* cond = first.prepared;
    // A remembered record need not fit: it may be a host call, which Make returns without setting
    // isInt, or have been made for another terminator.
    if (first.preparedState != 1 || !cond->isInt || cond->terminator != kPunRParen)
        return nullptr;
    auto brace = std::next(cond->end);
    // The body must open with a brace right after the condition; a single statement without braces
    // gets no branch record.
    if (brace == endOfList || !IsPunct(*brace, kPunLBrace))
        return nullptr;
    auto p = std::make_unique<CPrepared>();
    p->isBranch = true;
    p->conditionStart = start;
    // The branch only refers to the condition's record, which was handed to the list above when it
    // was made here.
    p->condition = cond;
    p->brace = brace;
    return p.release();
}
