// The expression evaluator: evaluates while it parses, straight from the
// body's token cursor. Every intermediate value is a pool temporary; names
// evaluate to references to their variables.
#pragma once

#include "zrt/variable.h"

class CExecutable;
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

    CExecutable& m_body;
    CTokenStream& m_stream;
    int m_depth = 0;
};
