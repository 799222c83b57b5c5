#pragma once
// Loading the stored settings, the company row and the receipt defaults into
// the application state.

// Reads the settings (xt_accountset, typeflag 0) and the company row. A numeric
// setting other than "amtpoint" that is not a whole number stops the loading at
// that row with an exception (the fields loaded so far keep their values).
void LoadSettings();

// Reads the default payment method, supervisor, accountant and payee. Any
// failure ends it silently with the fields set so far.
void LoadReceiptDefaults();
