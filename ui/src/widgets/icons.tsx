import type { ReactNode } from 'react';

interface IconProps {
  size?: number;
  className?: string;
}

/** Shared frame: 24 × 24, drawn in the current text colour, hidden from assistive technology. */
function Svg({ size, strokeWidth = 2, className, children }: { size: number; strokeWidth?: number; className?: string; children: ReactNode }) {
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={strokeWidth}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
      className={className}
    >
      {children}
    </svg>
  );
}

export const IconBack = ({ size = 18, className }: IconProps) => (
  <Svg size={size} className={className}>
    <path d="M15 18l-6-6 6-6" />
  </Svg>
);

export const IconForward = ({ size = 18, className }: IconProps) => (
  <Svg size={size} className={className}>
    <path d="M9 18l6-6-6-6" />
  </Svg>
);

export const IconPlay = ({ size = 22, className }: IconProps) => (
  <Svg size={size} className={className}>
    <path d="M7 4.5v15a1 1 0 0 0 1.5.86l12-7.5a1 1 0 0 0 0-1.72l-12-7.5A1 1 0 0 0 7 4.5z" fill="currentColor" />
  </Svg>
);

export const IconPause = ({ size = 14, className }: IconProps) => (
  <Svg size={size} className={className}>
    <rect x="5" y="4" width="4.5" height="16" rx="1.5" fill="currentColor" />
    <rect x="14.5" y="4" width="4.5" height="16" rx="1.5" fill="currentColor" />
  </Svg>
);

export const IconTv = ({ size = 26, className }: IconProps) => (
  <Svg size={size} strokeWidth={1.8} className={className}>
    <rect x="2" y="4" width="20" height="13" rx="2" />
    <path d="M12 17v3M8 21h8" />
  </Svg>
);

export const IconPalette = ({ size = 18, className }: IconProps) => (
  <Svg size={size} className={className}>
    <path d="M12 3a9 9 0 1 0 0 18c1.1 0 1.8-.9 1.8-1.9 0-.5-.2-.9-.5-1.3-.3-.3-.5-.8-.5-1.3 0-1 .8-1.8 1.8-1.8H17a4 4 0 0 0 4-4C21 6.5 17 3 12 3z" />
    <circle cx="7.5" cy="11" r="1" fill="currentColor" />
    <circle cx="10.5" cy="7" r="1" fill="currentColor" />
    <circle cx="15.5" cy="7.5" r="1" fill="currentColor" />
  </Svg>
);

export const IconGrid = ({ size = 18, className }: IconProps) => (
  <Svg size={size} className={className}>
    <rect x="3" y="3" width="7" height="7" rx="1.5" />
    <rect x="14" y="3" width="7" height="7" rx="1.5" />
    <rect x="3" y="14" width="7" height="7" rx="1.5" />
    <rect x="14" y="14" width="7" height="7" rx="1.5" />
  </Svg>
);

export const IconSend = ({ size = 18, className }: IconProps) => (
  <Svg size={size} className={className}>
    <path d="M12 3v12M7 10l5 5 5-5M4 20h16" />
  </Svg>
);

export const IconComment = ({ size = 14, className }: IconProps) => (
  <Svg size={size} className={className}>
    <path d="M21 11.5a8.4 8.4 0 0 1-9 8.4 8.9 8.9 0 0 1-3.9-.9L3 20.5l1.5-4.6A8.4 8.4 0 0 1 12 3.1a8.4 8.4 0 0 1 9 8.4z" />
  </Svg>
);

export const IconCheck = ({ size = 16, className }: IconProps) => (
  <Svg size={size} strokeWidth={3} className={className}>
    <path d="M20 6L9 17l-5-5" />
  </Svg>
);

export const IconClose = ({ size = 18, className }: IconProps) => (
  <Svg size={size} className={className}>
    <path d="M18 6L6 18M6 6l12 12" />
  </Svg>
);

export const IconGlobe = ({ size = 18, className }: IconProps) => (
  <Svg size={size} className={className}>
    <circle cx="12" cy="12" r="9" />
    <path d="M3 12h18M12 3a14 14 0 0 1 0 18M12 3a14 14 0 0 0 0 18" />
  </Svg>
);

export const IconHeart = ({ size = 16, className }: IconProps) => (
  <Svg size={size} className={className}>
    <path d="M20.8 4.6a5.5 5.5 0 0 0-7.8 0L12 5.7l-1-1.1a5.5 5.5 0 0 0-7.8 7.8l1 1.1L12 21l7.8-7.5 1-1.1a5.5 5.5 0 0 0 0-7.8z" />
  </Svg>
);

export const IconLock = ({ size = 18, className }: IconProps) => (
  <Svg size={size} className={className}>
    <rect x="4" y="11" width="16" height="10" rx="2" />
    <path d="M8 11V7a4 4 0 0 1 8 0v4" />
  </Svg>
);

export const IconMaximize = ({ size = 18, className }: IconProps) => (
  <Svg size={size} className={className}>
    <path d="M15 3h6v6M21 3l-7 7M9 21H3v-6M3 21l7-7" />
  </Svg>
);

export const IconRestore = ({ size = 18, className }: IconProps) => (
  <Svg size={size} className={className}>
    <path d="M4 14h6v6M10 14l-7 7M20 10h-6V4M14 10l7-7" />
  </Svg>
);

export const IconPeople = ({ size = 16, className }: IconProps) => (
  <Svg size={size} className={className}>
    <circle cx="9" cy="8" r="3.5" />
    <path d="M2.5 20a6.5 6.5 0 0 1 13 0" />
    <circle cx="17" cy="9" r="2.8" />
    <path d="M17.5 14.2A5.3 5.3 0 0 1 21.5 19" />
  </Svg>
);

export const IconSocial = ({ size = 14, className }: IconProps) => (
  <Svg size={size} className={className}>
    <circle cx="18" cy="5" r="3" />
    <circle cx="6" cy="12" r="3" />
    <circle cx="18" cy="19" r="3" />
    <path d="M8.6 13.5l6.8 4M15.4 6.5l-6.8 4" />
  </Svg>
);
