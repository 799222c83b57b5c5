#pragma once
// The receipt a scanner read in the bill query: found by its number in the
// background, then shown read-only in "单据明细". A number no receipt has is
// told to the operator.
#include <QString>
#include <functional>

class QDialog;
class QWidget;

// run shows the dialog instead of exec() when set (tests).
void OpenScannedReceipt(QWidget* owner, const QString& billCode, const std::function<bool(QDialog&)>& run = {});
