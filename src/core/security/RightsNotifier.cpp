/*
 * Hands out the single process-wide notifier, created on first use.
 */
#include "RightsNotifier.h"

RightsNotifier *RightsNotifier::instance()
{
    static RightsNotifier notifier;
    return &notifier;
}
