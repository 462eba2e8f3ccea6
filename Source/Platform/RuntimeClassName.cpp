/*
 * Demangles the typeid name of the component's most derived class through the C++ ABI and prefixes
 * "class "; if demangling fails, the mangled name is used.
 */
#include "Platform/RuntimeClassName.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace tezmo::platform
{

juce::String runtimeClassName (const juce::Component& component)
{
    const char* mangled = typeid (component).name();
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so it is released with free.
    const std::unique_ptr<char, decltype (&std::free)> demangled (abi::__cxa_demangle (mangled, nullptr, nullptr, &status),
                                                                  &std::free);
    return "class " + juce::String (status == 0 && demangled != nullptr ? demangled.get() : mangled);
}

} // namespace tezmo::platform
