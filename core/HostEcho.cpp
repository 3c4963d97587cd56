/*
 * Re-sends parameter values from the message thread so that the host ends up with what the plug-in
 * really holds. One echo flags switches whose stored value differs from the written one, and
 * flush() later reports them. The other copies every parameter after a restore and applies the
 * copy in an async callback. Both hand values or flags between threads through atomics, indexed by
 * parameter.
 */
#include "HostEcho.h"

#include "ParameterLayout.h"

#include <cmath>

void runOnMessageThreadAndWait (std::function<void()> job)
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    // Waiting here while holding the message lock would block the very thread that has to run the
    // job.
    if (messageManager == nullptr || messageManager->currentThreadHasLockedMessageManager())
    {
        job();
        return;
    }

    // Whoever claims the job first runs it: the message thread, or this thread after the wait.
    struct Pending
    {
        std::function<void()> job;
        std::atomic<bool> claimed { false };
        juce::WaitableEvent done;
    };
    // Shared ownership, because the queued callback can still fire after this function has timed
    // out, run the job itself and returned.
    auto pending = std::make_shared<Pending>();
    pending->job = std::move (job);

    const bool posted = juce::MessageManager::callAsync ([pending]
    {
        if (! pending->claimed.exchange (true))
        {
            pending->job();
            pending->done.signal();
        }
    });

    if (posted && pending->done.wait (3000))
        return;
    // Exactly one side sees false from the exchange. If the message thread claimed the job just
    // before the timeout, wait without limit, as the job may use the caller's locals.
    if (! pending->claimed.exchange (true))
        pending->job();
    else
        pending->done.wait (-1);
}

RoundedSwitchEcho::RoundedSwitchEcho (juce::AudioProcessor& processor)
{
    const auto& parameters = processor.getParameters();
    switches.resize ((size_t) parameters.size(), nullptr);
    rounded = std::make_unique<std::atomic<bool>[]> ((size_t) parameters.size());
    for (auto* parameter : parameters)
        if (dynamic_cast<SwitchParameter*> (parameter) != nullptr)
        {
            switches[(size_t) parameter->getParameterIndex()] = parameter;
            parameter->addListener (this);
        }
}

RoundedSwitchEcho::~RoundedSwitchEcho()
{
    for (auto* parameter : switches)
        if (parameter != nullptr)
            parameter->removeListener (this);
}

void RoundedSwitchEcho::parameterValueChanged (int parameterIndex, float newValue)
{
    if (parameterIndex < 0 || (size_t) parameterIndex >= switches.size() || switches[(size_t) parameterIndex] == nullptr)
        return;
    // False for equal values and for NaN. A written 0.3 that the switch holds as 0 is flagged; a
    // written 1 held as 1 is not.
    if (std::islessgreater (newValue, switches[(size_t) parameterIndex]->getValue()))
    {
        rounded[(size_t) parameterIndex].store (true);
        anyRounded.store (true);
    }
}

void RoundedSwitchEcho::flush()
{
    // Cleared before the scan, so a switch flagged meanwhile sets it again for the next flush.
    if (! anyRounded.exchange (false))
        return;
    for (size_t i = 0; i < switches.size(); ++i)
        if (switches[i] != nullptr && rounded[i].exchange (false))
            switches[i]->sendValueChangedMessageToListeners (switches[i]->getValue());
}

RestoredStateEcho::RestoredStateEcho (juce::AudioProcessor& processor)
    : parameters (processor.getParameters()),
      restored (std::make_unique<std::atomic<float>[]> ((size_t) parameters.size()))
{
}

RestoredStateEcho::~RestoredStateEcho() { cancelPendingUpdate(); }

void RestoredStateEcho::stateRestored()
{
    for (int i = 0; i < parameters.size(); ++i)
        restored[(size_t) i].store (parameters[i]->getValue());
    triggerAsyncUpdate();
}

void RestoredStateEcho::handleAsyncUpdate()
{
    if (restoresInProgress.load() > 0)
    {
        triggerAsyncUpdate();
        return;
    }

    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* parameter = parameters[i];
        const float value = restored[(size_t) i].load();
        // Even an unchanged value is sent, since the host may hold a different one.
        if (std::islessgreater (parameter->getValue(), value))
            parameter->setValueNotifyingHost (value);
        else
            parameter->sendValueChangedMessageToListeners (value);
    }
}
