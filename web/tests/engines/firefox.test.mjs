// The main flows in Firefox (Debian's firefox-esr over WebDriver BiDi).
import { ENGINES } from './engines.mjs';
import { engineFlows } from './flows.mjs';

engineFlows(ENGINES.firefox);
