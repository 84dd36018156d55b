// Prepared forms of common expressions. A script function's token list
// never changes while bodies run it (it has no macros), so the shape of an
// expression that starts at one of its tokens can be read once and kept:
// the evaluator then runs it without walking the tokens again. A prepared
// form gives exactly what the token walk gives: where it cannot be sure (a
// value of another type, a division by zero, a name not found) it does
// nothing and the walk runs instead.
#pragma once

#include "zrt/token_list.h"
#include "zrt/vocabulary.h"

#include <cstdint>
#include <vector>

// The precedence level (3 loosest .. 10 tightest) of a binary operator
// token, 0 for any other token.
int BinaryOperatorLevel(const CToken& t);
bool IsAssignmentOperator(int code);

// The operators an integer form applies, in a fixed order, so that a form
// can keep its operator as a small number.
inline constexpr int kIntOperators[] = {
    kOpPlus,      kOpMinus,     kOpStar,      kOpSlash,     kOpPercent,   kOpShl,
    kOpShr,       kOpAmp,       kOpXor,       kOpOr,        kOpEq,        kOpNe,
    kOpLess,      kOpGreater,   kOpLe,        kOpGe,        kOpAndAnd,    kOpOrOr,
    kOpAssign,    kOpAddAssign, kOpSubAssign, kOpMulAssign, kOpDivAssign, kOpModAssign,
    kOpAndAssign, kOpXorAssign, kOpOrAssign,
};
inline constexpr int kIntOperatorCount = sizeof kIntOperators / sizeof kIntOperators[0];
// The place of code in kIntOperators, or kIntOperatorCount.
int IntOperatorIndex(int code);

class CPrepared
{
  public:
    enum Form {
        // An integer expression, optionally assigned to a name: runs on
        // plain integers when every name holds one.
        kInt,
        // "name op= operand": one name or literal on the right. Runs the
        // value operations themselves, for any types.
        kSimple,
        // "[name =] host(operands)": a host-function call whose arguments are
        // names or literals.
        kHost,
    };
    enum OpKind : uint8_t { kPushInt, kPushName, kPushElement, kBinary, kUnary };
    struct Op {
        OpKind kind;
        int code;      // operator code (kBinary, kUnary)
        int32_t value; // literal (kPushInt), index (kPushElement)
        CToken* token; // the name (kPushName, kPushElement: of the array)
    };
    // Largest number of values an integer form keeps at once.
    static constexpr int kMaxStack = 16;

    // Integer forms of the commonest shapes, run without the postfix loop.
    enum Shape : uint8_t {
        kGeneral,
        kNameOpLiteral,    // "name op number", no assignment
        kAssignLiteral,    // "name op= number"
        kOperand,          // one number, name or element, no assignment
        kOperandOpOperand, // "operand op operand", no assignment
    };

    // The prepared form of the expression that starts at start and ends at
    // a token of type punctuation with code terminator, or null when it has
    // none of the forms above.
    static CPrepared* Make(CTokenList& list, CTokenList::Iterator start, int terminator);
    // The prepared form of "if" or "while" at keyword: "( integer form ) {",
    // whose condition is the integer form kept at the condition's first
    // token (made there when it was not yet tried); null otherwise.
    static CPrepared* MakeBranch(CTokenList& list, CTokenList::Iterator keyword);

    int terminator = 0;
    // Form kInt is tried first; when it does not apply at run time, a form
    // that also fits kSimple runs that way.
    bool isInt = false;
    bool isSimple = false;
    bool isHost = false;
    bool isBranch = false;    // made by MakeBranch
    CToken* target = nullptr; // the assigned name, if any
    CTokenList::Iterator targetIt;
    int assignOp = 0;
    Shape shape = kGeneral; // kInt
    // The shapes above read straight: the name, the number and the
    // operator as its place in kIntOperators (shapeOp also for
    // kOperandOpOperand).
    CToken* shapeName = nullptr;
    int32_t shapeLiteral = 0;
    uint8_t shapeOp = 0;
    // The operands of kOperand (shapeA) and kOperandOpOperand, kept here
    // so that reading them touches no other memory than the form's own.
    Op shapeA{};
    Op shapeB{};
    std::vector<Op> code;            // kInt: postfix order
    CToken* operand = nullptr;       // kSimple: the right-hand side
    CToken* function = nullptr;      // kHost: the host-function name
    std::vector<CToken*> args;       // kHost: names or literals
    CTokenList::Iterator closeParen; // kHost: the call's ")"
    CTokenList::Iterator end;        // the terminator
    // Branch forms: the condition's first token and form, and the "{".
    CTokenList::Iterator conditionStart;
    CPrepared* condition = nullptr;
    CTokenList::Iterator brace;
    // kSimple with "+=": as a statement, an append when the target holds an
    // array.
    bool appends = false;
};
