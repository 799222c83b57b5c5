#pragma once
// Registers the master-data document windows with the main window.

class TFrm_Main;

// "产品目录": the goods list.
void RegisterMasterDataWindows(TFrm_Main& main);
