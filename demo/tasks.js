// The demo's tasks. Kept in memory only: a reload starts over.

export const tasks = [
  {
    id: 1,
    title: "Draft the spring newsletter",
    due: "Mon 14 Apr",
    tag: "Writing",
    notes: "Lead with the new shared lists; keep it under 400 words.",
    done: false,
  },
  {
    id: 2,
    title: "Review the onboarding checklist",
    due: "Tue 15 Apr",
    tag: "Team",
    notes: "Check that every step still matches the current sign-up flow.",
    done: false,
  },
  {
    id: 3,
    title: "Book a venue for the team offsite",
    due: "Thu 17 Apr",
    tag: "Planning",
    notes: "Twelve people, two days, somewhere reachable by train.",
    done: true,
  },
  {
    id: 4,
    title: "Reply to Dana about the invoice",
    due: "Today",
    tag: "Admin",
    notes: "The March invoice was sent twice; confirm which one to pay.",
    done: false,
  },
  {
    id: 5,
    title: "Update the quarterly roadmap",
    due: "Fri 18 Apr",
    tag: "Planning",
    notes: "Move search improvements to next quarter and add the mobile beta.",
    done: false,
  },
  {
    id: 6,
    title: "Water the office plants",
    due: "Wed 16 Apr",
    tag: "Office",
    notes: "The fern by the window needs more than the others.",
    done: false,
  },
  {
    id: 7,
    title: "Prepare the demo for Friday",
    due: "Fri 18 Apr",
    tag: "Product",
    notes: "Show reminders on the desktop and the new keyboard shortcuts.",
    done: false,
  },
];

export function taskById(id) {
  return tasks.find((task) => task.id === id) ?? null;
}
