// ESLint for the front end (`npm run lint` in ui/): the recommended JavaScript
// and typescript-eslint rules and React's hook rules, on every source of ui/.
import js from '@eslint/js';
import reactHooks from 'eslint-plugin-react-hooks';
import tseslint from 'typescript-eslint';

export default tseslint.config(
  // This file lives in ui/lint/ beside its own packages; it checks all of ui/.
  { basePath: '..' },
  { ignores: ['lint/**', 'node_modules/**'] },
  {
    files: ['**/*.{ts,tsx}'],
    extends: [js.configs.recommended, tseslint.configs.recommended, reactHooks.configs.flat.recommended],
    rules: {
      // Hooks keep the latest props in a ref written during render, so that a
      // listener registered once reads today's values (useEvent, the key maps,
      // the session's setters). The rule serves the React Compiler, which this
      // build does not use.
      'react-hooks/refs': 'off',
      'react-hooks/exhaustive-deps': 'error',
      // A parameter named with a leading underscore is kept for its type only.
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_' }],
    },
  },
);
