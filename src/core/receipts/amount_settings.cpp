/*
 * Supplies the running program's amount prefix and decimal count to the overloads taking them
 * explicitly.
 */
#include "core/receipts/amount_settings.h"

#include "core/common/amounts.h"
#include "core/state/app_state.h"

QString DigitBox(int position, double amount)
{
    return DigitBox(position, amount, App().amtUnit);
}

QString AmountText(double amount)
{
    return AmountText(amount, App().amtPoint);
}
