// Token records and the reference-counted token list that bodies running the
// same script function share.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

struct CToken {
    int type = 0;
    std::string text;
    // Literal value (int or double) or the code of a punctuation, operator or
    // keyword token; for a macro name the CRC of the text last spliced in.
    union {
        int64_t i;
        double d;
    } value{0};

    // Name lookup cache of an identifier: valid while the body and the
    // generation of variable maps are the ones it was filled for.
    uint64_t cacheBody = 0;
    uint64_t cacheGeneration = 0;
    class CVariable* cacheVar = nullptr;
    // Where the name was last found among the own locals of the body that
    // looked it up (bodies of one function tend to declare their locals in
    // the same order); checked by name, so it outlives bodies and
    // generations. -1 when it was found elsewhere.
    int cacheSlot = -1;
    // CVariableMap::NameKey of the text once it was needed (0 before).
    uint64_t cacheKey = 0;
    // Jump caches of the block searches, filled only in lists that never
    // change (no macros): the matching brace of a brace token, and the
    // token an upward search for jumpUpCode stopped on.
    const void* jumpList = nullptr;
    std::list<CToken>::iterator jumpBrace;
    int jumpUpCode = 0;
    std::list<CToken>::iterator jumpUp;
    // The prepared form of the expression that starts here, in lists of
    // script functions that never change (owned by the list); state 0 not
    // tried yet, 1 prepared, 2 the expression has no prepared form.
    class CPrepared* prepared = nullptr;
    int preparedState = 0;
    // Host-function lookup cache of a host-function name: valid while the
    // host-function table generation is the one it was filled for.
    uint64_t cacheFnGeneration = 0;
    class CSystemFunction* cacheFn = nullptr;
    // Script-function lookup cache of a called name, by the same rule.
    uint64_t cacheScriptGeneration = 0;
    class CScriptFunction* cacheScript = nullptr;

    // The form of the statement that starts here, in lists of script
    // functions that never change (see ExecuteStatement): 0 not classified
    // yet. statementExpr is the integer form it runs (the condition of an
    // "if" or "while", or the statement itself), statementJump the "{" of an
    // "if" or "while" or the loop head a loop's "}" goes back to.
    uint8_t statementForm = 0;
    class CPrepared* statementExpr = nullptr;
    std::list<CToken>::iterator statementJump;

    // The shape of the call statement that starts here, in lists of script
    // functions that never change (see CExecutable::CallHot): 0 not read
    // yet, 1 "call name", "call name ( )" or "call name ( integer form )"
    // (callName the name, callArg the argument's form or null, callAfter
    // the token the call leaves the cursor on), 2 any other call.
    uint8_t callShape = 0;
    class CPrepared* callArg = nullptr;
    std::list<CToken>::iterator callName;
    std::list<CToken>::iterator callAfter;

    int Code() const { return static_cast<int>(value.i); }
    void SetInt(int32_t v) { value.i = v; }
};

// A doubly linked list of tokens (std::list: end() is the head sentinel) and
// the number of holders. A new list has one holder; the last Release deletes
// it.
class CTokenList
{
  public:
    using Iterator = std::list<CToken>::iterator;

    CTokenList() = default;
    ~CTokenList();
    CTokenList(const CTokenList&) = delete;
    CTokenList& operator=(const CTokenList&) = delete;

    void AddRef() { ++m_refs; }
    // Drops one holder; deletes the list when none is left.
    void Release();
    int RefCount() const { return m_refs; }

    std::list<CToken>& Tokens() { return m_tokens; }
    const std::list<CToken>& Tokens() const { return m_tokens; }
    // True when the list holds no macro sign, so that it never changes
    // while bodies run it and positions found by searching stay valid.
    bool IsFrozen() const { return m_frozen; }
    void Freeze();
    // True for the shared list of a script function: frozen, and run often
    // enough that preparing its expressions pays.
    bool IsPreparable() const { return m_frozen && m_preparable; }
    void SetPreparable() { m_preparable = true; }
    // Takes ownership of a prepared form made for one of the tokens.
    void Keep(CPrepared* p) { m_prepared.push_back(p); }

  private:
    std::list<CToken> m_tokens;
    int m_refs = 1;
    bool m_frozen = false;
    bool m_preparable = false;
    std::vector<CPrepared*> m_prepared;
};

// Where the tokenizer puts tokens: before a position of a list, so that
// tokens keep source order and can be spliced into the middle of a list.
class CTokenSink
{
  public:
    CTokenSink(std::list<CToken>& list, std::list<CToken>::iterator pos) : m_list(list), m_pos(pos)
    {
    }
    explicit CTokenSink(std::list<CToken>& list) : m_list(list), m_pos(list.end()) {}
    void Add(CToken&& token) { m_list.insert(m_pos, std::move(token)); }

  private:
    std::list<CToken>& m_list;
    std::list<CToken>::iterator m_pos;
};
