// The common shape of the run-time's built-in functions: a script name, the
// number of arguments the function needs with the message reported when a
// call gives fewer, and the operation itself. The math, string, system and
// array sets are tables of these.
#pragma once

#include "zrt/engine.h"
#include "zrt/system_function.h"
#include "zrt/variable.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class CBuiltinFunction : public CSystemFunction
{
  public:
    using Operation = bool (*)(std::vector<CArgRef>& args, CVariable& result);

    // missing is reported, as it stands, when a call has fewer than needed
    // arguments; the call then fails. Otherwise the call is Run's.
    CBuiltinFunction(const char* name, size_t needed, const char* missing,
                     Operation operation = nullptr);

    bool Call(std::vector<CArgRef>& args, CVariable& result) final;

  protected:
    // The function's work once the argument count is right: the operation
    // given at construction unless a subclass has its own.
    virtual bool Run(std::vector<CArgRef>& args, CVariable& result);

  private:
    size_t m_needed;
    const char* m_missing;
    Operation m_operation;
};

// One row of a set's table of built-in functions.
struct CBuiltinEntry {
    const char* name;
    size_t needed;
    const char* missing;
    CBuiltinFunction::Operation operation;
};

// A CBuiltinFunction for each row, in the table's order.
std::vector<std::unique_ptr<CSystemFunction>>
CreateBuiltins(std::span<const CBuiltinEntry> entries);

// The value of argument i seen through references, and its conversions; a
// value of the wrong kind reports the conversion message and gives 0, 0.0 or
// the empty text.
CValue& ArgValue(std::vector<CArgRef>& args, size_t i);
int32_t ArgInt(std::vector<CArgRef>& args, size_t i);
double ArgFloat(std::vector<CArgRef>& args, size_t i);
const std::string& ArgString(std::vector<CArgRef>& args, size_t i);

// Registers each function with the set; the run-time owns what it accepts
// and the set deletes what it refuses. Always true, as the sets' register
// operations are.
bool RegisterEach(CFunctionSet& set, std::vector<std::unique_ptr<CSystemFunction>> functions,
                  bool replace);
