/*
 * Remembers one normalised value per parameter in an array of atomics, indexed like the
 * processor's parameter list. The constructor fills it, and each change notification then either
 * updates the entry or writes it back to the parameter.
 */
#include "state/FiniteParameterGuard.h"

#include <cmath>

FiniteParameterGuard::FiniteParameterGuard (juce::AudioProcessor& processor)
    : parameters (processor.getParameters()),
      lastFinite (std::make_unique<std::atomic<float>[]> (static_cast<size_t> (parameters.size())))
{
    for (int i = 0; i < parameters.size(); ++i)
    {
        const float v = parameters[i]->getValue();
        // The slot is filled before the listener is added, so a callback finds a finite value to
        // restore.
        lastFinite[(size_t) i].store (std::isfinite (v) ? v : parameters[i]->getDefaultValue());
        parameters[i]->addListener (this);
    }
}

FiniteParameterGuard::~FiniteParameterGuard()
{
    // The list is a reference into the processor, which must therefore outlive the guard.
    for (auto* parameter : parameters)
        parameter->removeListener (this);
}

void FiniteParameterGuard::parameterValueChanged (int parameterIndex, float newValue)
{
    if (parameterIndex < 0 || parameterIndex >= parameters.size())
        return;
    auto& parameter = *parameters.getUnchecked (parameterIndex);
    auto& last = lastFinite[(size_t) parameterIndex];

    const float stored = parameter.getValue();
    if (std::isfinite (newValue) && std::isfinite (stored))
    {
        last.store (stored, std::memory_order_relaxed);
        return;
    }

    // setValue is public on the base class; the restoring notification comes back here with a
    // finite value and changes nothing further.
    const float kept = last.load (std::memory_order_relaxed);
    // Storing comes before notifying, so listeners that query the parameter read the restored
    // value.
    static_cast<juce::AudioProcessorParameter&> (parameter).setValue (kept);
    parameter.sendValueChangedMessageToListeners (kept);
}
