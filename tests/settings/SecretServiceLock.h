#pragma once

#include <string>

// Locks the Secret Service's default collection the way a screen lock does (no prompt).
// Kept free of Qt headers: it talks to libsecret directly.
bool lockDefaultSecretCollection(std::string &problem);
