// The three variable families, each through its package's own sheet: the
// upright weight axis only, one face per subset with its unicode-range, so the
// page fetches only the subsets its text uses.
import '@fontsource-variable/inter/wght.css';
import '@fontsource-variable/space-grotesk/wght.css';
import '@fontsource-variable/jost/wght.css';
