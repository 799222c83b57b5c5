#pragma once
// Registers the receipt register "单据查询" with the main window.

class TFrm_Main;

void RegisterQueryWindows(TFrm_Main& main);
