// Arrays: elements (variables named "name[i]"), labels (name to index),
// methods (method name to script-function name) and in-methods (functions
// whose text the array holds itself). Element variables live on the heap one
// by one, so appending never moves an element a reference points at.
#pragma once

#include "zrt/pool.h"
#include "zrt/script_function.h"
#include "zrt/value.h"
#include "zrt/variable.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// How deep array copies are nested on this thread just now, and the depth
// past which a copy stops with an error (arrays that hold references to
// themselves would copy and rename without end).
extern constinit thread_local int t_zrtArrayNesting;
inline constexpr int kZrtMaxArrayNesting = 64;

class CArrayValue final : public CValue
{
  public:
    explicit CArrayValue(CVariable* holder);
    ~CArrayValue() override;

    const char* TypeName() const override { return "array"; }
    bool BinaryOp(int op, CVariable& right, CVariable& result) override;
    bool OnRename() override;
    void CopyInto(CVariable& dest) const override;

    using Elements =
        std::vector<std::unique_ptr<CVariable>, zrt::PoolAllocator<std::unique_ptr<CVariable>>>;
    Elements& GetElements() { return m_elements; }
    std::map<std::string, std::string>& GetMethods() { return m_methods; }
    std::map<std::string, int32_t>& GetLabels() { return m_labels; }
    std::vector<std::unique_ptr<CScriptFunction>>& GetInMethods() { return m_inMethods; }

    bool ClearElements();
    bool SetLabel(const std::string& name, int32_t index);
    bool GetLabel(const std::string& name, int32_t& index) const;
    bool RemoveLabel(const std::string& name);
    CVariable* FindElementByLabel(const std::string& name);
    bool SetMethod(const std::string& name, const std::string& function);
    bool GetMethod(const std::string& name, std::string& function) const;
    bool RemoveMethod(const std::string& name);
    bool SetInMethod(const std::string& name, const std::string& text);
    bool RemoveInMethod(const std::string& name);
    // The script function a method call runs: in-methods first, then the
    // method table ("can't find function: %s!" for a mapped name that does
    // not exist); null when neither has it.
    CScriptFunction* FindMethod(const std::string& name);
    bool EnumLabels(CVariable& target);
    bool EnumMethods(CVariable& target);

    // Appends a copy of src as "+=" does (src is the variable that owns the
    // appended value, already followed through references).
    void AppendCopy(const CVariable& src);
    // AppendCopy into a variable kept from an earlier element at the same
    // place of an array of the same name (its plain value is overwritten).
    void AppendCopyReusing(std::unique_ptr<CVariable> element, const CVariable& src);
    // Appends an int as AppendCopy of an int does, into the element taken
    // from *spare when there is one (as for AppendCopyReusing).
    void AppendInt(std::unique_ptr<CVariable>* spare, int32_t value);
    // AppendInt(&spare, value) for a spare that holds an int, inline; false,
    // with nothing done, for any other spare (AppendInt then).
    // (Also false when the list of elements has no room left.)
    [[gnu::always_inline]] bool AppendIntToSpare(std::unique_ptr<CVariable>& spare, int32_t value)
    {
        CVariable* e = spare.get();
        if (!e || e->Own()->Code() != kTypeInt || t_zrtArrayNesting >= kZrtMaxArrayNesting ||
            m_elements.size() == m_elements.capacity())
            return false;
        e->SetElementName(m_holder, m_elements.size());
        static_cast<CIntValue*>(e->Own())->m_value = value;
        m_elements.push_back(std::move(spare));
        return true;
    }
    // Appends a new element holding a string.
    void AppendString(const std::string& s);
    // Removes element i, detaching references to it; later elements are
    // renamed after their new index.
    bool RemoveElement(int32_t i);

  private:
    // A void element for the next place.
    std::unique_ptr<CVariable> NewElement();
    void RenameElements(size_t from);

    std::map<std::string, int32_t> m_labels;
    Elements m_elements;
    std::map<std::string, std::string> m_methods;
    std::vector<std::unique_ptr<CScriptFunction>> m_inMethods;
};
