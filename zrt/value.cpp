/*
 * Carries out the script operators on int, float and string values, with CValue as the fallback.
 * The left operand's class picks the operation and, except for a string index, converts the right
 * operand to its own type, so swapping the operands can change the outcome. Operators that compute
 * write a new value into result; assignments, ++ and -- change the value in place and answer
 * through AssignmentResult. An operator that a class does not handle falls to CValue, which
 * reports it and returns true.
 */
#include "zrt/value.h"

#include "zrt/engine.h"
#include "zrt/numeric.h"
#include "zrt/variable.h"

namespace
{

// AsString returns a reference, so its failing case needs a string that outlives the call.
const std::string kEmpty;

// After an assignment-like operator changed the value held by holder: the
// result is a reference to holder when it is named, else a copy of the value.
void AssignmentResult(CVariable& holder, CVariable& result)
{
    if (holder.HasName()) {
        result.SetRef(&holder);
        return;
    }
    // An unnamed holder may be a pool temporary, which is cleared when popped, so a reference to
    // it could lose the value. result must not be holder itself, because it is cleared before the
    // copy is made.
    result.Clear();
    holder.Own()->CopyInto(result);
}

} // namespace

// Leaves result as it was and returns true, so the report is the one sign of the failure.
bool CValue::BinaryOp(int op, CVariable&, CVariable&)
{
    ReportError("unknown binary op: %s", CodeToText(op));
    return true;
}

bool CValue::UnaryOp(int op, CVariable& result)
{
    switch (op) {
    case kOpAmp: {
        CVariable* owner = Owner();
        if (owner && owner->HasName()) {
            CVariable* target = Deref()->Owner();
            // The reference goes into the result's own storage; writing it
            // through a reference the result might hold would retype that
            // reference's target.
            result.Clear();
            result.SetRef(target);
            return true;
        }
        break;
    }
    case kOpAt: {
        CVariable* owner = Owner();
        result.SetString(owner ? owner->Name() : kEmpty);
        return true;
    }
    case kOpQuestion:
        result.SetString(std::string(TypeName()));
        return true;
    default:
        break;
    }
    ReportError("unknown unary op: %s", CodeToText(op));
    return true;
}

int32_t CValue::AsInt()
{
    ReportError("Variable \"%s\" cannot be casted into int!", m_holder->Name().c_str());
    return 0;
}

double CValue::AsFloat()
{
    ReportError("Variable \"%s\" cannot be casted into float!", m_holder->Name().c_str());
    return 0.0;
}

const std::string& CValue::AsString()
{
    ReportError("Variable \"%s\" cannot be casted into string!", m_holder->Name().c_str());
    return kEmpty;
}

// ---- int ----

bool CIntValue::BinaryOp(int op, CVariable& right, CVariable& result)
{
    switch (op) {
    case kOpPlus:
    case kOpMinus:
    case kOpStar:
    case kOpSlash:
    case kOpPercent:
    case kOpShl:
    case kOpShr:
    case kOpAmp:
    case kOpXor:
    case kOpOr:
    case kOpEq:
    case kOpNe:
    case kOpLess:
    case kOpGreater:
    case kOpLe:
    case kOpGe:
    case kOpAndAnd:
    case kOpOrOr: {
        const int32_t a = m_value;
        // The right side is converted once for the whole group, also for && and ||, so there is no
        // short circuit here.
        const int32_t b = right.GetValue().AsInt();
        int32_t r = 0;
        switch (op) {
        case kOpPlus:
            r = zrt::WrapAdd(a, b);
            break;
        case kOpMinus:
            r = zrt::WrapSub(a, b);
            break;
        case kOpStar:
            r = zrt::WrapMul(a, b);
            break;
        case kOpSlash:
        case kOpPercent:
            // A zero divisor gives the result 0 and the call still returns true. The other
            // overflowing case, -2147483648 / -1, is left to WrapDiv and WrapMod.
            if (b == 0) {
                ReportError("divide by zero!");
                r = 0;
            } else {
                r = op == kOpSlash ? zrt::WrapDiv(a, b) : zrt::WrapMod(a, b);
            }
            break;
        case kOpShl:
            r = zrt::ShiftLeft(a, b);
            break;
        case kOpShr:
            r = zrt::ShiftRight(a, b);
            break;
        case kOpAmp:
            r = a & b;
            break;
        case kOpXor:
            r = a ^ b;
            break;
        case kOpOr:
            r = a | b;
            break;
        case kOpEq:
            r = a == b;
            break;
        case kOpNe:
            r = a != b;
            break;
        case kOpLess:
            r = a < b;
            break;
        case kOpGreater:
            r = a > b;
            break;
        case kOpLe:
            r = a <= b;
            break;
        case kOpGe:
            r = a >= b;
            break;
        case kOpAndAnd:
            r = (a != 0 && b != 0);
            break;
        case kOpOrOr:
            r = (a != 0 || b != 0);
            break;
        }
        result.SetInt(r);
        return true;
    }
    case kOpAssign:
    case kOpAddAssign:
    case kOpSubAssign:
    case kOpMulAssign:
    case kOpDivAssign:
    case kOpModAssign:
    case kOpAndAssign:
    case kOpXorAssign:
    case kOpOrAssign: {
        // Read before m_value changes, so that a += a adds the old value. The conversion also
        // means that an int variable stays an int whatever is assigned to it here.
        const int32_t b = right.GetValue().AsInt();
        CVariable& holder = *m_holder; // this value may not survive a later retype
        switch (op) {
        case kOpAssign:
            m_value = b;
            break;
        case kOpAddAssign:
            m_value = zrt::WrapAdd(m_value, b);
            break;
        case kOpSubAssign:
            m_value = zrt::WrapSub(m_value, b);
            break;
        case kOpMulAssign:
            m_value = zrt::WrapMul(m_value, b);
            break;
        case kOpDivAssign:
        case kOpModAssign:
            // Unlike the plain / and %, a zero divisor keeps the old value instead of giving 0;
            // the assignment result is still produced.
            if (b == 0)
                ReportError("divide by zero!");
            else
                m_value = op == kOpDivAssign ? zrt::WrapDiv(m_value, b) : zrt::WrapMod(m_value, b);
            break;
        case kOpAndAssign:
            m_value &= b;
            break;
        case kOpXorAssign:
            m_value ^= b;
            break;
        case kOpOrAssign:
            m_value |= b;
            break;
        }
        AssignmentResult(holder, result);
        return true;
    }
    default:
        return CValue::BinaryOp(op, right, result);
    }
}

bool CIntValue::UnaryOp(int op, CVariable& result)
{
    switch (op) {
    case kOpMinus:
        result.SetInt(zrt::WrapNeg(m_value));
        return true;
    case kOpTilde:
        result.SetInt(~m_value);
        return true;
    case kOpNot:
        result.SetInt(m_value == 0 ? 1 : 0);
        return true;
    case kOpInc:
    case kOpDec:
        // Acts as a prefix operator: with i at 5, ++ stores 6, and the result refers to i if it is
        // named, or else holds 6.
        m_value = zrt::WrapAdd(m_value, op == kOpInc ? 1 : -1);
        AssignmentResult(*m_holder, result);
        return true;
    default:
        return CValue::UnaryOp(op, result);
    }
}

void CIntValue::CopyInto(CVariable& dest) const
{
    // Gives dest the type as well as the number, whereas kOpAssign keeps the type of the left
    // side.
    dest.Emplace<CIntValue>(m_value);
}

// ---- float ----

int32_t CFloatValue::AsInt()
{
    // A plain C++ cast would be undefined for NaN and for values outside the int range, so the
    // helper decides those results.
    return zrt::FloatToIntX86(m_value);
}

bool CFloatValue::BinaryOp(int op, CVariable& right, CVariable& result)
{
    switch (op) {
    case kOpPlus:
    case kOpMinus:
    case kOpStar:
    case kOpSlash: {
        const double a = m_value;
        const double b = right.GetValue().AsFloat();
        double r = 0.0;
        switch (op) {
        case kOpPlus:
            r = a + b;
            break;
        case kOpMinus:
            r = a - b;
            break;
        case kOpStar:
            r = a * b;
            break;
        case kOpSlash:
            // r stays 0.0 for a zero divisor. The test also catches -0.0, which compares equal to
            // 0.0.
            if (b == 0.0)
                ReportError("divide by zero!");
            else
                r = a / b;
            break;
        }
        result.SetFloat(r);
        return true;
    }
    case kOpEq:
    case kOpNe:
    case kOpLess:
    case kOpGreater:
    case kOpLe:
    case kOpGe: {
        const double a = m_value;
        const double b = right.GetValue().AsFloat();
        bool r = false;
        switch (op) {
        // Exact comparison with no tolerance: 0.1 + 0.2 == 0.3 is false.
        case kOpEq:
            r = a == b;
            break;
        case kOpNe:
            r = a != b;
            break;
        case kOpLess:
            r = a < b;
            break;
        case kOpGreater:
            r = a > b;
            break;
        case kOpLe:
            r = a <= b;
            break;
        case kOpGe:
            r = a >= b;
            break;
        }
        result.SetInt(r ? 1 : 0);
        return true;
    }
    case kOpAssign:
    case kOpAddAssign:
    case kOpSubAssign:
    case kOpMulAssign:
    case kOpDivAssign: {
        const double b = right.GetValue().AsFloat();
        CVariable& holder = *m_holder;
        switch (op) {
        case kOpAssign:
            m_value = b;
            break;
        case kOpAddAssign:
            m_value += b;
            break;
        case kOpSubAssign:
            m_value -= b;
            break;
        case kOpMulAssign:
            m_value *= b;
            break;
        case kOpDivAssign:
            if (b == 0.0)
                ReportError("divide by zero!");
            else
                m_value /= b;
            break;
        }
        AssignmentResult(holder, result);
        return true;
    }
    default:
        return CValue::BinaryOp(op, right, result);
    }
}

bool CFloatValue::UnaryOp(int op, CVariable& result)
{
    if (op == kOpMinus) {
        result.SetFloat(-m_value);
        return true;
    }
    // ++, --, ! and ~ have no float form and end in the base class's report.
    return CValue::UnaryOp(op, result);
}

void CFloatValue::CopyInto(CVariable& dest) const
{
    dest.Emplace<CFloatValue>(m_value);
}

// ---- string ----

bool CStringValue::BinaryOp(int op, CVariable& right, CVariable& result)
{
    switch (op) {
    case kOpIndex: {
        const int32_t i = right.GetValue().AsInt();
        // Out of range is no error: "abc"[1] is "b", while "abc"[3] and "abc"[-1] give an empty
        // string. The index counts bytes.
        if (i < 0 || static_cast<size_t>(i) >= m_value.size())
            result.SetString(std::string());
        else
            result.SetString(std::string(1, m_value[static_cast<size_t>(i)]));
        return true;
    }
    case kOpPlus: {
        const std::string& s = right.GetValue().AsString();
        // A result of exactly kMaxLength is accepted. Above that, result is not written and the
        // value of ReportError is returned.
        if (m_value.size() + s.size() > kMaxLength)
            return ReportError("string result too long!");
        std::string r;
        r.reserve(m_value.size() + s.size());
        r += m_value;
        r += s;
        result.SetString(std::move(r));
        return true;
    }
    case kOpEq:
    case kOpNe:
    case kOpLess:
    case kOpGreater:
    case kOpLe:
    case kOpGe: {
        // Byte order, not numeric order: "10" < "9" is true because '1' comes before '9'.
        const int c = m_value.compare(right.GetValue().AsString());
        bool r = false;
        switch (op) {
        case kOpEq:
            r = c == 0;
            break;
        case kOpNe:
            r = c != 0;
            break;
        case kOpLess:
            r = c < 0;
            break;
        case kOpGreater:
            r = c > 0;
            break;
        case kOpLe:
            r = c <= 0;
            break;
        case kOpGe:
            r = c >= 0;
            break;
        }
        result.SetInt(r ? 1 : 0);
        return true;
    }
    case kOpAssign:
    case kOpAddAssign: {
        // s may refer to m_value itself, as in a += a; std::string copes with that in both
        // assignment and append.
        const std::string& s = right.GetValue().AsString();
        if (op == kOpAssign) {
            m_value = s;
        } else {
            // Checked before appending, so a refused append leaves the variable as it was. Plain
            // assignment has no length check here.
            if (m_value.size() + s.size() > kMaxLength)
                return ReportError("string result too long!");
            m_value += s;
        }
        AssignmentResult(*m_holder, result);
        return true;
    }
    default:
        return CValue::BinaryOp(op, right, result);
    }
}

void CStringValue::CopyInto(CVariable& dest) const
{
    dest.Emplace<CStringValue>(m_value);
}

// There is no value to carry over; dest just takes the void type.
void CVoidValue::CopyInto(CVariable& dest) const
{
    dest.Emplace<CVoidValue>();
}
