#pragma once

// Installs the catalogue of modules: CreateModule(code) makes the module of
// each code the start menu and the main menu open.
void InstallModuleCatalogue();
