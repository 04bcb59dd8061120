#pragma once

// The control on the models page that a refused dictation brings into view and focuses: the
// API key it wants, or the recognizer's provider when the chosen recognizer cannot serve the
// language.
enum class LXModelsPageField { TranscribeAPIKey, ChatAPIKey, TranscribeProvider };
